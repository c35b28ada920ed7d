#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>

namespace egress::remoteconfig {

// How often each client may fetch: at most `fetchesPerWindow` fetches in any span of
// `window`. Clients are told apart by a key (their address). The table holds at most
// `maxClients` clients; when it is full of clients still inside their window, a new client
// is refused rather than evicting another one, so a flood of addresses cannot reset
// anybody's count. Not thread-safe; the server guards it.
class ClientRateLimiter {
 public:
  using Steady = std::chrono::steady_clock;

  // fetchesPerWindow 0: no limit.
  ClientRateLimiter(int fetchesPerWindow, Steady::duration window, size_t maxClients = 4096);

  // 0 when the client may fetch now (the fetch is counted), else the whole seconds
  // (at least 1) after which it may.
  int64_t Admit(const std::string& client, Steady::time_point now);

  size_t TrackedClients() const { return clients_.size(); }

 private:
  void ForgetIdle(Steady::time_point now);

  int fetchesPerWindow_;
  Steady::duration window_;
  size_t maxClients_;
  std::unordered_map<std::string, std::deque<Steady::time_point>> clients_;
};

}  // namespace egress::remoteconfig
