#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace egress::roomserver {

// Everything an operator tunes. Limits are on by default; 0 never means "unlimited"
// except where a comment says so.
struct ServerConfig {
  std::vector<std::string> regions = {"eu"};  // served by this process
  std::string appId;       // when set, a Hello with another application id is refused
  std::string appVersion;  // when set, a Hello with another version is refused

  int32_t maxUsers = 4000;         // concurrent welcomed connections (a UDP host holds 4095 peers)
  int32_t maxPlayersPerRoom = 32;  // also the size of a room created with 0
  int32_t maxRoomsPerRegion = 10000;
  int32_t maxPlayerTtlMs = 600000;  // a longer (or infinite) player time-to-live is capped
  int32_t maxEmptyRoomTtlMs = 300000;

  uint32_t maxMessageBytes = 65536;   // one incoming message
  uint32_t maxPropertyBytes = 32768;  // one encoded property table (room or player)
  uint32_t maxRoomNameBytes = 64;
  uint32_t maxNickNameBytes = 64;
  uint32_t maxBufferedCalls = 2000;     // per room
  uint32_t maxBufferedBytes = 1 << 20;  // per room
  uint32_t maxObjectsPerRoom = 2000;
  double maxMessagesPerSecond = 600;   // per peer, with one second of burst
  double maxBytesPerSecond = 1 << 20;  // per peer, with one second of burst

  int32_t peerTimeoutMs = 10000;      // silence after which a peer is dropped
  int32_t maxPeerTimeoutMs = 180000;  // the most a client may ask for (background keep-alive)
  int32_t helloTimeoutMs = 5000;      // a link that never says Hello is closed
  int32_t tokenLifetimeMs = 3600000;  // an unused identity is forgotten after this

  uint64_t seed = 0;  // 0: identities come from the system's random source
  // One line per connection and room event, when set.
  std::function<void(const std::string&)> log;
};

}  // namespace egress::roomserver
