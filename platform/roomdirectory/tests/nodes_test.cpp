// A lobby and game nodes on the simulated network, meeting in a directory in memory:
// matchmaking sends each client to the node of its room, and the client follows only its
// lobby.
#include <gtest/gtest.h>

#include "platform/room/Wire.h"
#include "platform/roomdirectory/DirectoryMatchmaker.h"
#include "platform/roomdirectory/MemoryStore.h"
#include "platform/roomdirectory/NodeAdmission.h"
#include "platform/roomdirectory/NodePublisher.h"
#include "platform/roomserver/tests/Scenario.h"

namespace egress::roomdirectory {
namespace {

using namespace egress::room;
using roomserver::RoomServer;
using roomserver::ServerConfig;
using roomserver::testing::Peer;

struct Node {
  std::string id;
  std::string address;
  std::unique_ptr<Transport> transport;
  std::unique_ptr<RoomServer> server;
  std::unique_ptr<NodePublisher> publisher;
  std::unique_ptr<NodeAdmission> admission;
};

class Nodes : public ::testing::Test {
 protected:
  double now = 0;
  SimNetwork net{7};
  MemoryStore store{[this] { return now; }};
  Directory directory{store};
  ServerConfig config;
  Node lobby;
  std::unique_ptr<DirectoryMatchmaker> matchmaker;
  std::vector<std::unique_ptr<Node>> nodes;
  std::vector<std::unique_ptr<Peer>> peers;

  void SetUp() override {
    config.seed = 5;
    lobby.address = "sim://lobby";
    lobby.transport = net.Listen(lobby.address);
    lobby.server = std::make_unique<RoomServer>(config, *lobby.transport);
    MatchmakerSettings settings;
    settings.promiseSeconds = 2;
    matchmaker = std::make_unique<DirectoryMatchmaker>(directory, settings, nullptr, 3);
    lobby.server->SetPlacer(matchmaker.get());
    AddNode("node-a");
    AddNode("node-b");
    Step();
  }

  Node& AddNode(const std::string& id) {
    auto n = std::make_unique<Node>();
    n->id = id;
    n->address = "sim://" + id;
    n->transport = net.Listen(n->address);
    n->server = std::make_unique<RoomServer>(config, *n->transport);
    n->publisher = std::make_unique<NodePublisher>(directory, *n->server, config,
                                                   NodeSettings{id, n->address, 1500, 0.5});
    n->admission = std::make_unique<NodeAdmission>(directory, id, *n->server);
    n->server->SetPlacer(n->admission.get());
    nodes.push_back(std::move(n));
    return *nodes.back();
  }

  // The node's process dies: no word to anyone, no more heartbeats.
  void Kill(const std::string& id) {
    std::erase_if(nodes, [&](const auto& n) { return n->id == id; });
  }

  Peer& AddPeer(const std::string& name, const std::string& address = "sim://lobby") {
    auto p = std::make_unique<Peer>();
    p->name = name;
    p->transport = net.CreateClient(name);
    p->client.SetTransport(p->transport.get());
    p->client.SetListener(&p->heard);
    p->client.SetNickName(name);
    p->client.SetAppSettings({"egress", "1", "eu", {{"eu", address}}});
    peers.push_back(std::move(p));
    return *peers.back();
  }

  Peer& Connect(const std::string& name, const std::string& address = "sim://lobby") {
    Peer& p = AddPeer(name, address);
    EXPECT_TRUE(p.client.ConnectUsingSettings(now));
    EXPECT_TRUE(RunUntil([&] { return p.client.IsConnected(); })) << name;
    return p;
  }

  void Step(double dt = 0.01) {
    now += dt;
    net.SetTime(now);
    lobby.server->Service(now);
    for (auto& n : nodes) {
      n->server->Service(now);
      n->publisher->Tick(now);
    }
    for (auto& p : peers)
      p->client.Service(now);
  }

  bool RunUntil(const std::function<bool()>& done, double maxSeconds = 20) {
    for (double end = now + maxSeconds; !done();) {
      if (now >= end) return false;
      Step();
    }
    return true;
  }

  static RoomOptions SceneRoom(int32_t scene) {
    RoomOptions o;
    o.maxPlayers = 4;
    o.customProperties = {{"Scene", Value(scene)}};
    o.lobbyProperties = {"Scene"};
    return o;
  }

  // The game's way into a random room: a random join, and a room of its own when none suits.
  void Matchmake(Peer& p, int32_t scene) {
    ASSERT_TRUE(p.client.JoinRandomRoom({{"Scene", Value(scene)}}, 4));
    ASSERT_TRUE(
        RunUntil([&] { return p.client.InRoom() || p.heard.Has("random failed NoMatchFound"); }));
    if (!p.client.InRoom()) {
      ASSERT_TRUE(p.client.CreateRoom("", SceneRoom(scene)));
      ASSERT_TRUE(RunUntil([&] { return p.client.InRoom(); })) << p.name;
    }
  }

  DirectoryView Read() {
    DirectoryView view;
    std::string error;
    EXPECT_TRUE(directory.Read(view, error)) << error;
    return view;
  }
};

TEST_F(Nodes, RandomJoinsFillEachRoomBeforeTheNextStartsOnTheLeastLoadedNode) {
  std::map<std::string, std::vector<Peer*>> byRoom;
  for (int i = 0; i < 8; ++i) {
    Peer& p = Connect("p" + std::to_string(i));
    Matchmake(p, 3);
    byRoom[p.client.CurrentRoom()->name].push_back(&p);
  }
  ASSERT_EQ(byRoom.size(), 2u);
  std::set<std::string> nodesUsed;
  for (const auto& [room, members] : byRoom) {
    ASSERT_EQ(members.size(), 4u) << room;
    for (Peer* p : members) {
      EXPECT_EQ(p->client.ServerAddress(), members[0]->client.ServerAddress());
      EXPECT_EQ(p->client.CurrentRoom()->PlayerCount(), 4);
      // The hops between lobby and node are not connections of the game's.
      EXPECT_EQ(p->heard.With("connected").size(), 1u) << p->name;
    }
    nodesUsed.insert(members[0]->client.ServerAddress());
  }
  EXPECT_EQ(nodesUsed, (std::set<std::string>{"sim://node-a", "sim://node-b"}));
  EXPECT_EQ(lobby.server->Stats().rooms, 0u);  // the lobby holds none
}

TEST_F(Nodes, AJoinByNameReachesTheNodeOfTheRoomAndAnUnknownNameIsRefusedAtTheLobby) {
  Peer& a = Connect("a");
  RoomOptions hidden = SceneRoom(1);
  hidden.isVisible = false;
  ASSERT_TRUE(a.client.JoinOrCreateRoom("vault", hidden));
  ASSERT_TRUE(RunUntil([&] { return a.client.InRoom(); }));
  Peer& b = Connect("b");
  ASSERT_TRUE(b.client.JoinRoom("vault"));
  ASSERT_TRUE(RunUntil([&] { return b.client.InRoom(); }));
  EXPECT_EQ(b.client.ServerAddress(), a.client.ServerAddress());
  EXPECT_EQ(b.client.CurrentRoom()->PlayerCount(), 2);
  EXPECT_TRUE(a.heard.Has("entered 2"));

  Peer& c = Connect("c");
  ASSERT_TRUE(c.client.JoinRandomRoom({{"Scene", Value(int32_t{1})}}));
  ASSERT_TRUE(RunUntil([&] { return c.heard.Has("random failed NoMatchFound"); }));
  ASSERT_TRUE(c.client.JoinRoom("nowhere"));
  ASSERT_TRUE(RunUntil([&] { return c.heard.Has("join failed RoomNotFound"); }));
  EXPECT_EQ(c.client.ServerAddress(), "sim://lobby");
  ASSERT_TRUE(c.client.JoinOrCreateRoom("vault", hidden));  // a second join-or-create joins
  ASSERT_TRUE(RunUntil([&] { return c.client.InRoom(); }));
  EXPECT_EQ(c.client.ServerAddress(), a.client.ServerAddress());
}

// A request the node refuses is told back at the lobby, under the request the game made,
// and a room left on a node leaves the client at its lobby: the next request goes there.
TEST_F(Nodes, WhatEndsAtANodeIsToldBackAtTheLobby) {
  Peer& a = Connect("a");
  RoomOptions huge = SceneRoom(1);
  huge.maxPlayers = 200;  // over the nodes' maxPlayersPerRoom
  ASSERT_TRUE(a.client.CreateRoom("big", huge));
  ASSERT_TRUE(RunUntil([&] { return a.heard.Has("create failed InvalidArgument"); }));
  EXPECT_EQ(a.client.ServerAddress(), "sim://lobby");
  EXPECT_EQ(a.client.State(), ClientState::ConnectedToMaster);

  Matchmake(a, 1);
  ASSERT_NE(a.client.ServerAddress(), "sim://lobby");
  ASSERT_TRUE(a.client.LeaveRoom());
  ASSERT_TRUE(RunUntil([&] { return a.heard.Has("left"); }));
  EXPECT_EQ(a.client.ServerAddress(), "sim://lobby");
  EXPECT_TRUE(a.client.IsConnected());
  EXPECT_FALSE(a.client.InRoom());
  EXPECT_EQ(a.heard.With("left").size(), 1u);
  EXPECT_EQ(a.heard.With("connected").size(), 1u);
  ASSERT_TRUE(a.client.JoinLobby());
  ASSERT_TRUE(RunUntil([&] { return a.client.InLobby(); }));
}

// A client that connects to a game node without the lobby makes no room there that the
// lobby did not place on it: not one of a name another node holds, not one of its own.
TEST_F(Nodes, ANodeMakesOnlyTheRoomsTheLobbyPlacedOnIt) {
  Peer& host = Connect("host");
  ASSERT_TRUE(host.client.JoinOrCreateRoom("vault", SceneRoom(1)));
  ASSERT_TRUE(RunUntil([&] { return host.client.InRoom(); }));
  const std::string holder = host.client.ServerAddress();
  const std::string other = holder == "sim://node-a" ? "sim://node-b" : "sim://node-a";
  enum class Ask { Create, JoinOrCreate, Join };
  struct Case {
    const char* what;
    std::string node;
    Ask ask;
    std::string room;
    std::string heard;
  } cases[] = {
      {"a name another node holds", other, Ask::Create, "vault", "create failed RoomExists"},
      {"a join-or-create of it", other, Ask::JoinOrCreate, "vault", "join failed RoomExists"},
      {"a name nobody placed", other, Ask::Create, "lone", "create failed NotAllowed"},
      {"a join-or-create of one", other, Ask::JoinOrCreate, "lone", "join failed NotAllowed"},
      {"a room without a name", other, Ask::Create, "", "create failed NotAllowed"},
      {"a new name at the holder too", holder, Ask::Create, "lone", "create failed NotAllowed"},
      {"the room where it is", holder, Ask::Join, "vault", "joined"},
      {"a second one of it there", holder, Ask::Create, "vault", "create failed RoomExists"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Peer& p = Connect("direct" + std::to_string(n++), c.node);
    RoomOptions o = SceneRoom(1);
    bool asked = c.ask == Ask::Create         ? p.client.CreateRoom(c.room, o)
                 : c.ask == Ask::JoinOrCreate ? p.client.JoinOrCreateRoom(c.room, o)
                                              : p.client.JoinRoom(c.room);
    ASSERT_TRUE(asked);
    EXPECT_TRUE(RunUntil([&] { return p.heard.Has(c.heard); }, 2));
    EXPECT_EQ(p.client.ServerAddress(), c.node);
  }
  // Once the lobby's claim has run out, the room's own node keeps its name all the same.
  RunUntil([] { return false; }, 11);
  Peer& late = Connect("late", other);
  ASSERT_TRUE(late.client.CreateRoom("vault", SceneRoom(1)));
  EXPECT_TRUE(RunUntil([&] { return late.heard.Has("create failed NotAllowed"); }, 2));
  for (const auto& node : nodes) {
    EXPECT_EQ(node->server->Stats().rooms, node->address == holder ? 1u : 0u) << node->id;
  }
  // Through the lobby a new name is placed and made as before.
  Peer& viaLobby = Connect("via lobby");
  ASSERT_TRUE(viaLobby.client.CreateRoom("lone", SceneRoom(1)));
  EXPECT_TRUE(RunUntil([&] { return viaLobby.client.InRoom(); }));
}

TEST_F(Nodes, ADeadNodeLeavesTheDirectoryWithinItsTimeToLiveAndItsPlayersSeeACause) {
  std::vector<Peer*> players;
  for (int i = 0; i < 8; ++i) {
    players.push_back(&Connect("p" + std::to_string(i)));
    Matchmake(*players.back(), 2);
  }
  std::string doomed = players[0]->client.ServerAddress().substr(6);  // "sim://" stripped
  std::string doomedRoom = players[0]->client.CurrentRoom()->name;
  double killedAt = now;
  Kill(doomed);
  // Until its time-to-live ends the directory still lists it: a client sent there finds
  // nobody, and its request fails back at the lobby.
  Peer& early = Connect("early");
  ASSERT_TRUE(early.client.JoinRoom(doomedRoom));
  ASSERT_TRUE(RunUntil([&] { return early.heard.Has("join failed Unavailable"); }));
  EXPECT_EQ(early.client.ServerAddress(), "sim://lobby");
  EXPECT_EQ(early.client.State(), ClientState::ConnectedToMaster);
  EXPECT_EQ(early.heard.With("disconnected").size(), 0u);
  ASSERT_TRUE(RunUntil([&] {
    auto view = Read();
    return std::none_of(view.nodes.begin(), view.nodes.end(),
                        [&](const auto& n) { return n.node.id == doomed; });
  }));
  EXPECT_LE(now - killedAt, 1.5 + 0.02);
  for (int i = 0; i < 4; ++i) {
    Peer& p = *players[i];
    ASSERT_TRUE(RunUntil([&] { return !p.client.IsConnected(); })) << p.name;
    EXPECT_TRUE(p.heard.Has("disconnected ClientTimeout")) << p.name;
    EXPECT_EQ(p.client.LastCause(), DisconnectCause::ClientTimeout);
  }
  // The others play on, and the next room goes to the node that lives.
  Peer& other = *players[4];
  ASSERT_TRUE(other.client.RaiseEvent(7, Value(int32_t{1}), EventReceivers::Others));
  ASSERT_TRUE(RunUntil([&] { return players[5]->heard.Has("event 7 from 1"); }));
  Peer& late = Connect("late");
  Matchmake(late, 9);
  EXPECT_EQ(late.client.ServerAddress(), other.client.ServerAddress());
}

// A server that welcomes and then answers a request with the given redirect.
class FakeLobby {
 public:
  explicit FakeLobby(SimNetwork& net, std::string address) : transport_(net.Listen(address)) {}
  std::optional<Redirect> answer;
  bool redirectAtOnce = false;  // unasked, right after the welcome

  void Service() {
    while (auto e = transport_->Poll()) {
      if (e->kind != TransportEvent::Kind::Received) continue;
      auto m = DecodeAs<ToServer>(e->data);
      if (!m.message) continue;
      if (std::holds_alternative<Hello>(*m.message)) {
        Send(e->link, Welcome{"0123456789abcdef0123456789abcdef", "u1", "eu", 0, 10000});
        if (redirectAtOnce && answer) Send(e->link, *answer);
      } else if (!std::holds_alternative<Ping>(*m.message) && answer) {
        Send(e->link, *answer);
      }
    }
  }

 private:
  template <class M>
  void Send(LinkId link, const M& m) {
    transport_->Send(link, Channel::Reliable, Encode(m));
  }
  std::unique_ptr<Transport> transport_;
};

// A client follows its own lobby only, and only into the room it asked for; any other
// redirect ends the connection as a fault of the server's.
TEST_F(Nodes, AClientFollowsOnlyItsLobbyAndOnlyForItsRequest) {
  FakeLobby fake(net, "sim://fake");
  auto join = static_cast<uint8_t>(MessageId::JoinRoom);
  auto random = static_cast<uint8_t>(MessageId::JoinRandomRoom);
  struct Case {
    const char* what;
    Redirect redirect;
    bool atOnce;
    bool followed;
  } cases[] = {
      {"the room asked for", {"sim://node-a", join, "vault"}, false, true},
      {"unasked", {"sim://node-a", join, "vault"}, true, false},
      {"for another request", {"sim://node-a", random, "vault"}, false, false},
      {"into another room", {"sim://node-a", join, "other"}, false, false},
      {"without a room", {"sim://node-a", join, ""}, false, false},
      {"to a malformed address", {"sim://node a", join, "vault"}, false, false},
      {"to the lobby itself", {"sim://fake", join, "vault"}, false, false},
  };
  // The room the good case joins.
  Peer& owner = Connect("owner");
  ASSERT_TRUE(owner.client.JoinOrCreateRoom("vault", SceneRoom(1)));
  ASSERT_TRUE(RunUntil([&] { return owner.client.InRoom(); }));
  ASSERT_EQ(owner.client.ServerAddress(), "sim://node-a");

  int n = 0;
  for (const auto& c : cases) {
    fake.answer = c.redirect;
    fake.redirectAtOnce = c.atOnce;
    Peer& p = AddPeer("victim" + std::to_string(n++), "sim://fake");
    ASSERT_TRUE(p.client.ConnectUsingSettings(now));
    RunUntil(
        [&] {
          fake.Service();
          return p.client.IsConnected() && !c.atOnce;
        },
        1);
    if (!c.atOnce) p.client.JoinRoom("vault");
    RunUntil(
        [&] {
          fake.Service();
          return p.client.InRoom() || !p.heard.With("disconnected").empty();
        },
        3);
    if (c.followed) {
      EXPECT_TRUE(p.client.InRoom()) << c.what;
      EXPECT_EQ(p.client.ServerAddress(), "sim://node-a") << c.what;
    } else {
      EXPECT_TRUE(p.heard.Has("disconnected ProtocolError")) << c.what;
      EXPECT_NE(p.client.ServerAddress(), "sim://node-a") << c.what;
    }
  }

  // A node the lobby sent the client to may not send it on.
  std::string error;
  RoomOptions trapOptions = SceneRoom(1);
  ASSERT_TRUE(directory.Publish(NodeRecord{"fake", "sim://fake", {"eu"}, 0, 0, 1, 100},
                                NodeRooms{{ListingOf("eu", "trap", trapOptions, 1, 1)}}, 60000,
                                error));
  fake.answer = Redirect{"sim://node-b", join, "trap"};
  fake.redirectAtOnce = false;
  Peer& p = Connect("sent");
  ASSERT_TRUE(p.client.JoinRoom("trap"));
  ASSERT_TRUE(RunUntil([&] {
    fake.Service();
    return !p.heard.With("disconnected").empty();
  }));
  EXPECT_TRUE(p.heard.Has("disconnected ProtocolError"));
  EXPECT_EQ(p.client.ServerAddress(), "sim://fake");
}

}  // namespace
}  // namespace egress::roomdirectory
