/*
 * Drives several room clients over real UDP from one test thread. Add builds a peer, Connect
 * brings it online, and the peers advance only while a Pump method runs, so a test waits by
 * pumping and not by sleeping. The waits and the clients use the same steady clock, Seconds.
 */
#include "apps/egress-server/tests/UdpPeers.h"

#include <unistd.h>

#include <chrono>

namespace egress::server::testing {

using namespace egress::room;

double Seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

UdpPeer& UdpPeers::Add(const std::string& name, const std::string& address) {
  auto p = std::make_unique<UdpPeer>();
  p->name = name;
  std::string error;
  p->transport = EnetTransport::Client(4, error);
  EXPECT_TRUE(p->transport) << error;
  p->client.SetTransport(p->transport.get());
  p->client.SetListener(&p->heard);
  p->client.SetNickName(name);
  p->client.SetAppSettings({"egress", "1", "eu", {{"eu", address}}});
  peers.push_back(std::move(p));
  // The peer is on the heap, so this reference stays valid when the vector grows.
  return *peers.back();
}

UdpPeer& UdpPeers::Connect(const std::string& name, const std::string& address, int32_t timeoutMs) {
  UdpPeer& p = Add(name, address);
  if (timeoutMs > 0) p.client.SetTimeoutMs(timeoutMs);
  EXPECT_TRUE(p.client.ConnectUsingSettings(Seconds()));
  EXPECT_TRUE(PumpUntil([&] { return p.client.IsConnected(); })) << name;
  return p;
}

void UdpPeers::LeaveParentsPeers() {
  // release() gives up each peer without running its destructor, which clear() alone would do.
  for (auto& p : peers)
    static_cast<void>(p.release());
  peers.clear();
}

void UdpPeers::PumpOnce() {
  // Serves every peer, so waiting on one does not starve the others.
  for (auto& p : peers) {
    p->transport->Wait(0);
    p->client.Service(Seconds());
  }
  usleep(1000);
}

bool UdpPeers::PumpUntil(const std::function<bool()>& done, double maxSeconds) {
  // The condition is tested before the clock, so a result from the last pump still counts.
  for (double end = Seconds() + maxSeconds; !done();) {
    if (Seconds() > end) return false;
    PumpOnce();
  }
  return true;
}

void UdpPeers::PumpFor(double seconds) {
  PumpUntil([] { return false; }, seconds);
}

RoomOptions UdpPeers::SceneRoom(int32_t scene) {
  RoomOptions o;
  o.maxPlayers = 4;
  o.playerTtlMs = 0;
  o.customProperties = {{"Scene", Value(scene)}};
  o.lobbyProperties = {"Scene"};
  return o;
}

bool UdpPeers::Matchmake(UdpPeer& p, int32_t scene) {
  EXPECT_TRUE(p.client.JoinRandomRoom({{"Scene", Value(scene)}}, 4)) << p.name;
  EXPECT_TRUE(PumpUntil([&] {
    return p.client.InRoom() || p.heard.Has("random failed NoMatchFound");
  })) << p.name;
  if (p.client.InRoom()) return true;
  // No room matched, so the peer opens one with the same Scene and size of 4 that it searched for;
  // SceneRoom and the search must stay in step.
  EXPECT_TRUE(p.client.CreateRoom("", SceneRoom(scene))) << p.name;
  EXPECT_TRUE(PumpUntil([&] { return p.client.InRoom(); })) << p.name;
  return p.client.InRoom();
}

}  // namespace egress::server::testing
