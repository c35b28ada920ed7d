#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/room/EnetTransport.h"
#include "platform/room/RoomClient.h"
#include "platform/roomserver/tests/Scenario.h"

namespace egress::server::testing {

// The monotonic clock in seconds, as the clients over UDP run on it.
double Seconds();

// A room client over UDP, as a test drives it: what it hears is written down.
struct UdpPeer {
  std::string name;
  std::unique_ptr<room::EnetTransport> transport;
  room::RoomClient client;
  roomserver::testing::Recorder heard;
};

// The clients of a test against real server processes, pumped in turn on real time.
class UdpPeers {
 protected:
  std::vector<std::unique_ptr<UdpPeer>> peers;

  // A client of the region "eu" served at `address`, not yet connected.
  UdpPeer& Add(const std::string& name, const std::string& address);
  // Adds one and connects it, with the client's time-out in ms (0: the client's own); a
  // failure to connect is the test's.
  UdpPeer& Connect(const std::string& name, const std::string& address, int32_t timeoutMs = 0);
  // In a forked child: forgets the parent's clients without closing them (their sockets
  // are shared with the parent after fork).
  void LeaveParentsPeers();

  void PumpOnce();
  // Pumps every client until done() or the time is up (real seconds).
  bool PumpUntil(const std::function<bool()>& done, double maxSeconds = 10);
  void PumpFor(double seconds);

  // A room of four for a level, its "Scene" listed in the lobby.
  static room::RoomOptions SceneRoom(int32_t scene);
  // As the game matchmakes: a random room of the scene, or a new one when none has space.
  // False (with the test's failure) when the client ends in no room.
  bool Matchmake(UdpPeer& p, int32_t scene);
};

}  // namespace egress::server::testing
