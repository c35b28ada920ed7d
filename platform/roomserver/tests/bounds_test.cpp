// What one room, one user and one source address may hold, and what the operator sees
// when a bound is hit: an event-log line and a status counter.
#include <malloc.h>

#include "platform/roomserver/tests/Scenario.h"

namespace egress::roomserver::testing {
namespace {

// Seven arrays of 8192 zeros: 57 kB on the wire, one byte per zero.
Value::Array ZeroArrays() {
  return Value::Array(7, Value(Value::Array(8192, Value(int32_t(0)))));
}

class Bounds : public Scenario {
 protected:
  std::vector<std::string> logged;

  void StartServer() {
    config.log = [this](const std::string& line) { logged.push_back(line); };
    config.maxBytesPerSecond = 1e8;  // large messages come fast here; the rate is not tested
    Scenario::StartServer();
  }
  bool Logged(const std::string& part) const {
    return std::any_of(logged.begin(), logged.end(),
                       [&](const std::string& l) { return l.find(part) != std::string::npos; });
  }
  uint64_t Hits(const std::string& bound) const {
    auto bounds = server->Stats().bounds;
    return bounds.count(bound) ? bounds.at(bound) : 0;
  }
  Room& RoomNamed(const std::string& name) { return *server->Rooms().Find("eu", name); }
  static RoomOptions Kept(int32_t emptyTtlMs = 300000) {
    RoomOptions o = Options();
    o.emptyRoomTtlMs = emptyTtlMs;
    return o;
  }
  // Sends buffered calls with large arrays until the server refuses one; the number taken.
  int FillCalls(Peer& p) {
    for (int i = 0; i < 40; ++i) {
      p.client.SendRpc(5, "RPC_Fill", RpcTarget::ToOthersBuffered, ZeroArrays());
      RunFor(0.05);
      if (p.heard.Has("failed SendRpc LimitExceeded")) return i;
    }
    return -1;
  }
};

// A room filled with large properties, buffered calls and objects refuses what passes its
// bound, and a joiner still gets all of it in one snapshot, data intact.
TEST_F(Bounds, AFullRoomStaysJoinable) {
  StartServer();
  Peer& a = Enter("a", "full");
  a.client.SetRoomProperties({{"big", Value(std::string(30000, 'x'))}});
  RunFor(0.1);
  int calls = FillCalls(a);
  ASSERT_GT(calls, 0);
  int objects = 0;
  for (; objects < 20; ++objects) {
    a.client.Instantiate("Crate", {}, {}, ZeroArrays(), false, OwnershipMode::Fixed);
    RunFor(0.05);
    if (a.heard.Has("failed Instantiate LimitExceeded")) break;
  }
  EXPECT_LE(RoomNamed("full").StateBytes(), config.maxRoomBytes);

  Peer& b = Enter("b", "full");
  ASSERT_TRUE(b.client.InRoom());
  EXPECT_EQ(b.heard.With("rpc 5 RPC_Fill").size(), size_t(calls));
  ASSERT_EQ(b.client.Objects().size(), size_t(objects));
  for (const auto& [view, object] : b.client.Objects())
    EXPECT_EQ(object.data, ZeroArrays()) << view;
  EXPECT_EQ(b.client.CurrentRoom()->CustomProperties().at("big").AsString().size(), 30000u);
  EXPECT_TRUE(Logged("bound maxBufferedBytes: room full: SendRpc of " + a.client.UserId()));
  EXPECT_TRUE(Logged("bound maxRoomBytes: room full: Instantiate of " + a.client.UserId()));
  EXPECT_EQ(Hits("maxRoomBytes"), 1u);
  EXPECT_NE(server->StatusJson().find("\"maxRoomBytes\":"), std::string::npos);
}

// A message the transport will not carry closes its link with a cause; the joiner does
// not linger in the room as an active player that never got the room.
TEST_F(Bounds, AFailedSendClosesTheLinkWithACause) {
  config.maxRoomBytes = 4 << 20;  // an operator's bound above what a packet carries
  config.maxBufferedBytes = 4 << 20;
  StartServer();
  net.SetMaxPacketBytes(100 << 10);
  Peer& a = Enter("a", "r");
  for (int i = 0; i < 3; ++i)
    a.client.SendRpc(5, "RPC_Fill", RpcTarget::ToOthersBuffered, ZeroArrays());
  RunFor(0.2);
  Peer& b = Connect("b");
  b.client.JoinRoom("r");
  ASSERT_TRUE(RunUntil([&] { return !b.client.IsConnected(); }));
  EXPECT_EQ(b.client.LastCause(), DisconnectCause::LimitExceeded);
  EXPECT_FALSE(b.heard.Has("joined"));
  RunFor(0.2);
  EXPECT_EQ(server->Stats().players, 1u);
  EXPECT_EQ(Hits("sendFailed"), 1u);
  EXPECT_TRUE(Logged("bound sendFailed: link 2: the transport refused a message of "));
  EXPECT_TRUE(a.client.InRoom());
}

// While an inactive player may come back, the room keeps its state for it; once nobody
// can, the buffers and objects go at once and only the room itself stays for its
// time-to-live.
TEST_F(Bounds, AnEmptyRoomKeepsOnlyWhatARejoinNeeds) {
  StartServer();
  Peer& a = Enter("a", "kept", Kept());
  Peer& b = Enter("b", "kept", Kept());
  a.client.SetRoomProperties({{"Scene", Value(3)}});
  for (int i = 0; i < 3; ++i)
    a.client.SendRpc(5, "RPC_Fill", RpcTarget::ToOthersBuffered, ZeroArrays());
  a.client.Instantiate("Crate", {}, {}, ZeroArrays(), true, OwnershipMode::Fixed);
  b.client.Instantiate("Lamp", {}, {}, {}, false, OwnershipMode::Fixed);
  RunFor(0.2);
  b.client.LeaveRoom(true);
  RunFor(0.1);
  a.client.LeaveRoom(false);
  RunFor(0.1);
  Room& room = RoomNamed("kept");
  EXPECT_EQ(room.BufferedCount(), 3u);
  EXPECT_EQ(room.ObjectCount(), 2u);

  b.heard.lines.clear();
  b.client.RejoinRoom("kept");
  ASSERT_TRUE(RunUntil([&] { return b.client.InRoom(); }));
  EXPECT_EQ(b.heard.With("rpc 5 RPC_Fill").size(), 3u);
  b.client.LeaveRoom(false);
  RunFor(0.1);
  EXPECT_EQ(server->Stats().rooms, 1u);
  EXPECT_EQ(room.BufferedCount(), 0u);
  EXPECT_EQ(room.ObjectCount(), 0u);
  EXPECT_EQ(room.StateBytes(), HeldBytes(room.Properties()));
  EXPECT_EQ(GetInt(room.Properties(), "Scene"), 3);
}

// One user holds a few rooms; the empty rooms only it was in go after a few seconds,
// while a room another user was in keeps its whole time-to-live.
TEST_F(Bounds, OneUserHoldsFewRoomsAndItsEmptyRoomsGoFast) {
  StartServer();
  Peer& a = Connect("a");
  auto createAndLeave = [&](const std::string& name) {
    a.heard.lines.clear();
    a.client.CreateRoom(name, Kept());
    RunUntil([&] { return a.client.InRoom() || a.heard.Has("create failed LimitExceeded"); });
    if (a.client.InRoom()) a.client.LeaveRoom();
    RunUntil([&] { return a.client.IsConnected() && !a.client.InRoom(); });
    return !a.heard.Has("create failed LimitExceeded");
  };
  for (int i = 0; i < config.maxRoomsPerUser; ++i)
    EXPECT_TRUE(createAndLeave("")) << i;
  EXPECT_FALSE(createAndLeave(""));
  EXPECT_EQ(server->Stats().rooms, size_t(config.maxRoomsPerUser));
  EXPECT_TRUE(Logged("bound maxRoomsPerUser: " + a.client.UserId() + " creates a room"));
  EXPECT_EQ(Hits("maxRoomsPerUser"), 1u);

  RunFor(config.loneEmptyRoomTtlMs / 1000.0 + 0.5);
  EXPECT_EQ(server->Stats().rooms, 0u);
  EXPECT_TRUE(createAndLeave("again"));

  Peer& b = Connect("b");
  a.client.CreateRoom("shared", Kept());
  ASSERT_TRUE(RunUntil([&] { return a.client.InRoom(); }));
  b.client.JoinRoom("shared");
  ASSERT_TRUE(RunUntil([&] { return b.client.InRoom(); }));
  a.client.LeaveRoom();
  b.client.LeaveRoom();
  RunFor(config.loneEmptyRoomTtlMs / 1000.0 + 1);
  EXPECT_NE(server->Rooms().Find("eu", "shared"), nullptr);
}

// A client speaking raw messages, for identities and connections in bulk.
struct RawClient {
  std::unique_ptr<ClientTransport> transport;
  LinkId link = 0;
  std::vector<AnyMessage> heard;

  void Hello(const std::string& token = "") {
    transport->Send(link, Channel::Reliable,
                    Encode(room::Hello{ProtocolVersion, "egress", "1", "eu", "raw", token}));
  }
  void Drain() {
    while (auto e = transport->Poll()) {
      if (e->kind == TransportEvent::Kind::Received) heard.push_back(Decode(e->data).message);
    }
  }
  const room::Welcome* Welcomed() const {
    for (const auto& m : heard) {
      if (auto* w = std::get_if<room::Welcome>(&m)) return w;
    }
    return nullptr;
  }
  const room::Disconnect* Refused() const {
    for (const auto& m : heard) {
      if (auto* d = std::get_if<room::Disconnect>(&m)) return d;
    }
    return nullptr;
  }
};

class Identities : public Bounds {
 protected:
  std::vector<std::unique_ptr<RawClient>> raws;

  RawClient& Raw(const std::string& host, const std::string& token = "") {
    auto r = std::make_unique<RawClient>();
    r->transport = net.CreateClient("raw" + std::to_string(raws.size()), host);
    r->link = r->transport->Connect("sim://eu");
    RunFor(0.02);
    r->Hello(token);
    RunFor(0.02);
    r->Drain();
    raws.push_back(std::move(r));
    return *raws.back();
  }
};

// Connections of one identity: a further one closes the oldest.
TEST_F(Identities, AUserHoldsFewConnections) {
  StartServer();
  RawClient& first = Raw("h");
  ASSERT_TRUE(first.Welcomed());
  std::string token = first.Welcomed()->token;
  for (int i = 1; i < config.maxConnectionsPerUser; ++i)
    ASSERT_TRUE(Raw("h", token).Welcomed());
  EXPECT_EQ(first.Refused(), nullptr);
  RawClient& more = Raw("h", token);
  ASSERT_TRUE(more.Welcomed());
  first.Drain();
  ASSERT_NE(first.Refused(), nullptr);
  EXPECT_EQ(first.Refused()->cause, DisconnectCause::ServerLogic);
  EXPECT_EQ(server->Stats().connections, size_t(config.maxConnectionsPerUser));
  EXPECT_EQ(Hits("maxConnectionsPerUser"), 1u);
  EXPECT_TRUE(Logged("bound maxConnectionsPerUser: "));
}

// Identities made from one address are bounded: the oldest unused one makes way for a
// new one, one in use never does, and when all are in use the Hello is refused. Other
// addresses do not notice.
TEST_F(Identities, AnAddressHoldsFewIdentities) {
  config.maxIdentitiesPerAddress = 8;
  StartServer();
  Peer& keeper = Connect("keeper", "h");
  std::string keeperId = keeper.client.UserId();
  for (int i = 0; i < 20; ++i) {
    RawClient& r = Raw("h");
    ASSERT_TRUE(r.Welcomed()) << i;
    r.transport->Close(r.link);
    RunFor(0.02);
  }
  EXPECT_LE(server->Stats().identities, 8u);
  EXPECT_EQ(Hits("maxIdentitiesPerAddress"), 13u);
  EXPECT_TRUE(Logged("bound maxIdentitiesPerAddress: h made another identity"));
  keeper.client.Disconnect();
  ASSERT_TRUE(keeper.client.Reconnect(now));
  ASSERT_TRUE(RunUntil([&] { return keeper.client.IsConnected(); }));
  EXPECT_EQ(keeper.client.UserId(), keeperId);

  for (int i = 0; i < 8; ++i)
    ASSERT_TRUE(Raw("busy").Welcomed()) << i;
  RawClient& refused = Raw("busy");
  ASSERT_NE(refused.Refused(), nullptr);
  EXPECT_EQ(refused.Refused()->cause, DisconnectCause::LimitExceeded);
  EXPECT_EQ(refused.Welcomed(), nullptr);
  EXPECT_TRUE(Raw("elsewhere").Welcomed());
}

// An identity with no connection and no actor is forgotten after its lifetime; one whose
// actor waits inactive in a room is kept, so that it can come back.
TEST_F(Identities, UnusedIdentitiesAgeOut) {
  config.tokenLifetimeMs = 2000;
  StartServer();
  Peer& idle = Connect("idle");
  Peer& away = Enter("away", "r");
  Enter("stays", "r");
  idle.client.Disconnect();
  net.Break("away");
  RunFor(4);
  ASSERT_TRUE(idle.client.Reconnect(now));
  ASSERT_TRUE(RunUntil([&] { return idle.heard.Has("disconnected AuthenticationTicketExpired"); }));
  ASSERT_TRUE(away.client.ReconnectAndRejoin(now));
  ASSERT_TRUE(RunUntil([&] { return away.client.InRoom(); }));
}

// A source cut for its rate waits before it may connect again, twice as long after a
// second cut; other sources connect meanwhile.
TEST_F(Identities, ACutSourceWaitsBeforeItConnectsAgain) {
  config.maxMessagesPerSecond = 50;
  StartServer();
  Enter("host", "r");
  Peer& f = Enter("flooder", "r");
  auto flood = [&] {
    for (int i = 0; i < 120; ++i)
      f.client.SendRpc(5, "spam", RpcTarget::ToOthers, {});
    ASSERT_TRUE(RunUntil([&] { return !f.client.IsConnected(); }));
    EXPECT_EQ(f.client.LastCause(), DisconnectCause::LimitExceeded);
  };
  auto reconnects = [&] {
    f.heard.lines.clear();
    f.client.Reconnect(now);
    RunUntil(
        [&] { return f.client.IsConnected() || f.client.State() == ClientState::Disconnected; });
    return f.client.IsConnected();
  };
  flood();
  double cutAt = now;
  EXPECT_FALSE(reconnects());
  EXPECT_EQ(f.client.LastCause(), DisconnectCause::LimitExceeded);
  EXPECT_TRUE(Logged("bound cutBackoffMs: link "));
  EXPECT_TRUE(Connect("neighbour").client.IsConnected());
  RunFor(config.cutBackoffMs / 1000.0 - (now - cutAt) + 0.1);
  ASSERT_TRUE(reconnects());
  f.client.RejoinRoom("r");  // its actor waited inactive
  ASSERT_TRUE(RunUntil([&] { return f.client.InRoom(); }));
  flood();
  cutAt = now;
  RunFor(config.cutBackoffMs / 1000.0 + 0.5);
  EXPECT_FALSE(reconnects());
  RunFor(2 * config.cutBackoffMs / 1000.0 - (now - cutAt) + 0.1);
  EXPECT_TRUE(reconnects());
  EXPECT_GE(Hits("cutBackoffMs"), 2u);
}

// Instantiation data and call arguments are held packed, not as values of forty bytes
// each: the server's heap grows by about what was sent.
TEST_F(Identities, StoredArraysAreHeldPacked) {
  StartServer();
  RawClient& a = Raw("h");
  a.transport->Send(a.link, Channel::Reliable, Encode(JoinOrCreateRoom{"packed", Kept()}));
  RunFor(0.05);
  size_t before = mallinfo2().uordblks;
  size_t sent = 0;
  for (int i = 0; i < 6; ++i) {
    ObjectInfo o;
    o.viewId = 1001 + i;
    o.templateName = "Crate";
    o.data = ZeroArrays();
    Bytes object = Encode(Instantiate{o, ""});
    Bytes call = Encode(SendRpc{5, "RPC_Fill", RpcTarget::ToOthersBuffered, 0, ZeroArrays()});
    a.transport->Send(a.link, Channel::Reliable, object);
    a.transport->Send(a.link, Channel::Reliable, call);
    sent += object.size() + call.size();
    RunFor(0.05);
  }
  a.Drain();
  size_t held = mallinfo2().uordblks - before;
  EXPECT_EQ(RoomNamed("packed").ObjectCount(), 6u);
  EXPECT_EQ(RoomNamed("packed").BufferedCount(), 6u);
  EXPECT_LT(held, 2 * sent) << "held " << held << " bytes for " << sent << " sent";
}

}  // namespace
}  // namespace egress::roomserver::testing
