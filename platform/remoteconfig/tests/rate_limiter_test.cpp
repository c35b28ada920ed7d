#include "platform/remoteconfig/ClientRateLimiter.h"

#include <gtest/gtest.h>

namespace egress::remoteconfig {
namespace {

using namespace std::chrono_literals;
using Steady = ClientRateLimiter::Steady;

TEST(ClientRateLimiter, CountsFetchesInASlidingWindowPerClient) {
  ClientRateLimiter limiter(2, 60s);
  const Steady::time_point t0{};
  EXPECT_EQ(limiter.Admit("a", t0), 0);
  EXPECT_EQ(limiter.Admit("a", t0 + 10s), 0);
  EXPECT_EQ(limiter.Admit("a", t0 + 20s), 40);     // the first fetch leaves the window at 60 s
  EXPECT_EQ(limiter.Admit("a", t0 + 59500ms), 1);  // part of a second counts as one
  EXPECT_EQ(limiter.Admit("b", t0 + 20s), 0);      // another client has its own count
  EXPECT_EQ(limiter.Admit("a", t0 + 60s), 0);
  EXPECT_EQ(limiter.Admit("a", t0 + 61s), 9);  // refused fetches were not counted
}

TEST(ClientRateLimiter, ZeroMeansNoLimit) {
  ClientRateLimiter limiter(0, 60s);
  for (int i = 0; i < 100; ++i)
    EXPECT_EQ(limiter.Admit("a", Steady::time_point{}), 0);
  EXPECT_EQ(limiter.TrackedClients(), 0u);
}

// A flood of new addresses neither grows the table nor frees the clients in it.
TEST(ClientRateLimiter, AFullTableRefusesNewClientsUntilOthersGoIdle) {
  ClientRateLimiter limiter(1, 60s, 2);
  const Steady::time_point t0{};
  EXPECT_EQ(limiter.Admit("a", t0), 0);
  EXPECT_EQ(limiter.Admit("b", t0 + 1s), 0);
  EXPECT_EQ(limiter.Admit("c", t0 + 2s), 60);
  EXPECT_EQ(limiter.Admit("a", t0 + 2s), 58);  // still counted
  EXPECT_EQ(limiter.TrackedClients(), 2u);
  EXPECT_EQ(limiter.Admit("c", t0 + 60s), 0);  // "a" went idle and made room
  EXPECT_EQ(limiter.Admit("b", t0 + 60s), 1);
  EXPECT_EQ(limiter.TrackedClients(), 2u);
}

}  // namespace
}  // namespace egress::remoteconfig
