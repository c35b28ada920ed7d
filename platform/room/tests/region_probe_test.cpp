#include "platform/room/RegionProbe.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "platform/room/SimNetwork.h"

namespace egress::room {
namespace {

// A region's host that answers each packet once `delay` seconds have passed (never when
// the delay is negative), and counts the links that close.
struct Host {
  std::unique_ptr<Transport> transport;
  double delay = 0;
  std::vector<std::pair<double, LinkId>> due;
  int closed = 0;

  void Serve(double now) {
    while (auto e = transport->Poll()) {
      if (e->kind == TransportEvent::Kind::Received && delay >= 0)
        due.emplace_back(now + delay, e->link);
      if (e->kind == TransportEvent::Kind::Disconnected) ++closed;
    }
    for (auto it = due.begin(); it != due.end();) {
      if (it->first > now) {
        ++it;
        continue;
      }
      transport->Send(it->second, Channel::Reliable, std::vector<uint8_t>{0x90});
      it = due.erase(it);
    }
  }
};

// Probing picks the region that answers first, does without a region that cannot be
// reached or does not answer, and gives none when no region answers; every link it opened
// is closed when it finishes.
TEST(RegionProbe, PicksTheBestRoundTripAndClosesItsLinks) {
  struct Case {
    const char* name;
    std::map<std::string, double> hosts;  // region -> answer delay; absent: nobody listens
    std::optional<std::string> chosen;
    double doneBy;  // seconds
  };
  std::vector<Case> cases = {
      {"the faster of two", {{"eu", 0.3}, {"us", 0.1}}, "us", 0.5},
      {"one unreachable", {{"eu", 0.2}}, "eu", 0.5},
      {"one silent", {{"eu", -1}, {"us", 0.2}}, "us", 2.1},
      {"none answers", {{"eu", -1}, {"us", -1}}, std::nullopt, 2.1},
      {"none reachable", {}, std::nullopt, 0.1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SimNetwork net;
    std::map<std::string, Host> hosts;
    for (const auto& [region, delay] : c.hosts)
      hosts[region] = Host{net.Listen("sim://" + region), delay, {}, 0};
    auto transport = net.CreateClient("c");
    RegionProbe probe;
    probe.Start(*transport, {{"eu", "sim://eu"}, {"us", "sim://us"}}, 0);
    double t = 0;
    while (!probe.Done(t) && t < 5) {
      t += 0.01;
      net.SetTime(t);
      for (auto& [region, host] : hosts)
        host.Serve(t);
      while (auto e = transport->Poll())
        EXPECT_TRUE(probe.OnEvent(*e, t));
    }
    EXPECT_LE(t, c.doneBy);
    std::optional<RegionServer> chosen = probe.Finish();
    EXPECT_EQ(chosen ? std::optional<std::string>(chosen->name) : std::nullopt, c.chosen);
    net.SetTime(t + 1);
    for (auto& [region, host] : hosts) {
      host.Serve(t + 1);
      EXPECT_EQ(host.closed, 1) << region;
    }
    EXPECT_FALSE(probe.OnEvent({TransportEvent::Kind::Received, 1, Channel::Reliable, {}}, t));
  }
}

}  // namespace
}  // namespace egress::room
