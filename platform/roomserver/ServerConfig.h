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
  uint32_t maxBufferedCalls = 2000;       // per room
  uint32_t maxBufferedBytes = 512 << 10;  // per room, as held (see maxRoomBytes)
  uint32_t maxObjectsPerRoom = 2000;
  // What one room holds: its properties and its players', its objects and its buffered
  // calls, counted as held in memory (never less than their encoded size). A join
  // snapshot is this plus the list of players, so it stays within one packet.
  uint32_t maxRoomBytes = 768 << 10;
  double maxMessagesPerSecond = 600;   // per peer, with one second of burst
  double maxBytesPerSecond = 1 << 20;  // per peer, with one second of burst

  int32_t peerTimeoutMs = 10000;      // silence after which a peer is dropped
  int32_t maxPeerTimeoutMs = 180000;  // the most a client may ask for (background keep-alive)
  int32_t helloTimeoutMs = 5000;      // a link that never says Hello is closed
  // An identity with no connection and no actor in a room is forgotten after this.
  int32_t tokenLifetimeMs = 600000;

  // What one user or one source address may hold.
  int32_t maxRoomsPerUser = 4;           // rooms a user created that still exist
  int32_t maxConnectionsPerUser = 3;     // a further Hello of the user closes its oldest
  int32_t loneEmptyRoomTtlMs = 5000;     // an empty room only its creator was in goes after this
  int32_t maxIdentitiesPerAddress = 64;  // remembered identities made from one address
  // A source cut for a fault (rate, size, malformed input) is refused for this long
  // before it may connect again; each further cut doubles the wait, up to the maximum.
  int32_t cutBackoffMs = 2000;
  int32_t maxCutBackoffMs = 60000;

  // Handshakes, kept by the UDP transport: half-open ones (the first datagram seen, the
  // server's answer not yet acknowledged) per source address and in all, how long one may
  // stay half-open, and links in any state per source address.
  uint32_t maxPendingPerAddress = 4;
  uint32_t maxPendingConnections = 256;
  uint32_t handshakeTimeoutMs = 2000;
  uint32_t maxConnectionsPerAddress = 64;

  // The loop's tick: the transport is read and flushed once a tick, so each peer's replies
  // and acknowledgements of one tick leave in one datagram.
  int32_t tickMs = 5;
  // The work of one tick. What a tick leaves waits in the transport for the next one, and
  // while the server is behind its input it refuses new links (MaxUsers, "busy"). A peer's
  // messages over its share wait, in order, for the next tick, so that one busy peer does
  // not hold the others up.
  uint32_t maxMessagesPerTick = 2000;
  uint32_t maxMessagesPerPeerPerTick = 64;

  uint64_t seed = 0;  // 0: identities come from the system's random source
  // One line per connection and room event, when set.
  std::function<void(const std::string&)> log;
};

}  // namespace egress::roomserver
