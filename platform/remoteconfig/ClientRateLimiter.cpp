/*
 * Keeps, for each client, the times of its admitted fetches, oldest first. Admit drops the expired
 * ones, then either records the new fetch or returns the wait.
 */
#include "platform/remoteconfig/ClientRateLimiter.h"

#include <algorithm>

namespace egress::remoteconfig {

namespace {

int64_t WholeSecondsUntil(ClientRateLimiter::Steady::duration wait) {
  using namespace std::chrono;
  // Rounded up so that nobody is told to return too early: 1.2 s gives 2.
  return std::max<int64_t>(1, ceil<seconds>(wait).count());
}

}  // namespace

ClientRateLimiter::ClientRateLimiter(int fetchesPerWindow, Steady::duration window,
                                     size_t maxClients)
    : fetchesPerWindow_(std::max(0, fetchesPerWindow)),
      window_(window),
      maxClients_(std::max<size_t>(1, maxClients)) {}

int64_t ClientRateLimiter::Admit(const std::string& client, Steady::time_point now) {
  if (fetchesPerWindow_ == 0) return 0;
  auto it = clients_.find(client);
  if (it == clients_.end()) {
    if (clients_.size() >= maxClients_) ForgetIdle(now);
    if (clients_.size() >= maxClients_) return WholeSecondsUntil(window_);
    it = clients_.emplace(client, std::deque<Steady::time_point>{}).first;
  }
  auto& stamps = it->second;
  while (!stamps.empty() && now - stamps.front() >= window_)
    stamps.pop_front();
  // With a limit of 2, a window of 60 s and stamps at 0 and 10, a fetch at 30 waits 0 + 60 - 30 =
  // 30 s. A refused fetch leaves no stamp, so retrying does not lengthen the wait.
  if (stamps.size() >= static_cast<size_t>(fetchesPerWindow_))
    return WholeSecondsUntil(stamps.front() + window_ - now);
  stamps.push_back(now);
  return 0;
}

void ClientRateLimiter::ForgetIdle(Steady::time_point now) {
  std::erase_if(clients_, [&](const auto& entry) {
    // The back is the newest stamp; once it has expired, so have the others.
    return entry.second.empty() || now - entry.second.back() >= window_;
  });
}

}  // namespace egress::remoteconfig
