// One lobby and three game nodes, real egress-server processes on loopback, meeting in a
// real redis-server of the test's own. Skipped when redis-server or the build's Redis client
// is missing.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <set>

#include "apps/egress-server/ServerOptions.h"
#include "apps/egress-server/tests/RedisProcess.h"
#include "apps/egress-server/tests/ServerProcess.h"
#include "apps/egress-server/tests/UdpPeers.h"
#include "platform/room/EnetTransport.h"
#include "platform/roomdirectory/Directory.h"
#include "platform/roomdirectory/RedisStore.h"
#include "platform/roomserver/tests/Scenario.h"

namespace egress::server::testing {

using namespace egress::room;

namespace {

constexpr int NodeTtlMs = 1500;

class MultiNode : public ::testing::Test, protected UdpPeers {
 protected:
  std::unique_ptr<RedisProcess> redis;
  std::unique_ptr<ServerProcess> lobby;
  std::map<std::string, std::unique_ptr<ServerProcess>> nodes;  // by node id
  std::unique_ptr<roomdirectory::DirectoryStore> store;
  std::unique_ptr<roomdirectory::Directory> directory;

  void SetUp() override {
    if (!roomdirectory::RedisBuiltIn()) GTEST_SKIP() << "this build has no Redis client";
    redis = std::make_unique<RedisProcess>();
    if (!redis->Running()) GTEST_SKIP() << redis->Missing();
    std::string error;
    store = roomdirectory::ConnectRedis(redis->Address(), 500, error);
    ASSERT_TRUE(store) << error;
    directory = std::make_unique<roomdirectory::Directory>(*store);
    lobby = Start({"--role", "lobby"});
    for (const char* id : {"node-a", "node-b", "node-c"})
      nodes[id] = Start({"--role", "game", "--node-id", id});
    ASSERT_TRUE(PumpUntil([&] { return Read().nodes.size() == 3; }, 60))
        << "nodes did not register";
  }

  std::unique_ptr<ServerProcess> Start(std::vector<std::string> args) {
    args.insert(args.end(),
                {"--redis", redis->Address(), "--node-ttl-ms", std::to_string(NodeTtlMs)});
    auto p = StartListening(std::move(args));
    if (!p) ADD_FAILURE() << "egress-server did not start";
    return p;
  }

  roomdirectory::DirectoryView Read() {
    roomdirectory::DirectoryView view;
    std::string error;
    EXPECT_TRUE(directory->Read(view, error)) << error;
    return view;
  }

  // A dead node is noticed in two seconds.
  UdpPeer& Connect(const std::string& name) {
    return UdpPeers::Connect(name, lobby->Address(), 2000);
  }

  // The node id whose address the client is connected to.
  std::string NodeOf(const UdpPeer& p) {
    for (const auto& [id, process] : nodes) {
      if (process && process->Address() == p.client.ServerAddress()) return id;
    }
    return "?";
  }
};

TEST_F(MultiNode, TwelveClientsFillThreeRoomsOnThreeNodesAndADeadNodeLeavesTheDirectory) {
  std::map<std::string, std::vector<UdpPeer*>> byRoom;
  for (int i = 0; i < 12; ++i) {
    UdpPeer& p = Connect("p" + std::to_string(i));
    ASSERT_TRUE(Matchmake(p, 4));
    byRoom[p.client.CurrentRoom()->name].push_back(&p);
  }
  ASSERT_EQ(byRoom.size(), 3u);
  std::set<std::string> used;
  for (const auto& [room, members] : byRoom) {
    ASSERT_EQ(members.size(), 4u) << room;
    for (UdpPeer* p : members)
      EXPECT_EQ(NodeOf(*p), NodeOf(*members[0])) << p->name;
    used.insert(NodeOf(*members[0]));
  }
  EXPECT_EQ(used, (std::set<std::string>{"node-a", "node-b", "node-c"}));
  // Everyone hears everyone in its room, each room on its own node.
  ASSERT_TRUE(PumpUntil([&] {
    for (const auto& [room, members] : byRoom) {
      for (UdpPeer* p : members) {
        if (p->client.CurrentRoom()->PlayerCount() != 4) return false;
      }
    }
    return true;
  }));

  // A private room, joined by name, on whichever node the lobby chose.
  UdpPeer& host = Connect("host");
  RoomOptions hidden = SceneRoom(4);
  hidden.isVisible = false;
  ASSERT_TRUE(host.client.JoinOrCreateRoom("vault", hidden));
  ASSERT_TRUE(PumpUntil([&] { return host.client.InRoom(); }));
  UdpPeer& guest = Connect("guest");
  ASSERT_TRUE(guest.client.JoinRoom("vault"));
  ASSERT_TRUE(PumpUntil([&] { return guest.client.InRoom(); }));
  EXPECT_EQ(NodeOf(guest), NodeOf(host));
  ASSERT_TRUE(PumpUntil([&] { return host.heard.Has("entered 2"); }));
  // A client that skips the lobby makes no second room of the name on another node.
  std::string other = NodeOf(host) == "node-a" ? "node-b" : "node-a";
  UdpPeer& straight = UdpPeers::Connect("straight", nodes[other]->Address(), 2000);
  ASSERT_TRUE(straight.client.CreateRoom("vault", hidden));
  ASSERT_TRUE(PumpUntil([&] { return straight.heard.Has("create failed RoomExists"); }));

  // The directory lists every room on its node.
  ASSERT_TRUE(PumpUntil(
      [&] {
        size_t rooms = 0;
        for (const auto& n : Read().nodes)
          rooms += n.rooms.size();
        return rooms == 4;
      },
      60));

  // A node dies: its rooms leave the directory within its time-to-live, its players see
  // the cause, and the others play on.
  std::vector<UdpPeer*> doomed = byRoom.begin()->second;
  std::string dead = NodeOf(*doomed[0]);
  kill(nodes[dead]->Pid(), SIGKILL);
  const double killedAt = Seconds();
  // Its entry, last written before the kill, is gone within its time-to-live: the last read
  // that still found it was sent before then, however slowly this loop goes round (give or
  // take a write the node sent just before the kill, which the store took in a little later).
  double lastFoundAt = killedAt;
  ASSERT_TRUE(PumpUntil(
      [&] {
        const double readAt = Seconds();
        auto view = Read();
        bool found = std::any_of(view.nodes.begin(), view.nodes.end(),
                                 [&](const auto& n) { return n.node.id == dead; });
        if (found) lastFoundAt = readAt;
        return !found;
      },
      60));
  EXPECT_LE(lastFoundAt - killedAt, NodeTtlMs / 1000.0 + 0.5);
  for (UdpPeer* p : doomed) {
    ASSERT_TRUE(PumpUntil([&] { return !p->client.IsConnected(); }, 60)) << p->name;
    DisconnectCause cause = p->client.LastCause();
    EXPECT_TRUE(cause == DisconnectCause::ClientTimeout || cause == DisconnectCause::Exception)
        << p->name << ": " << DisconnectCauseName(cause);
  }
  for (auto it = std::next(byRoom.begin()); it != byRoom.end(); ++it) {
    std::vector<UdpPeer*>& members = it->second;
    ASSERT_TRUE(members[0]->client.IsConnected())
        << members[0]->name << ": " << DisconnectCauseName(members[0]->client.LastCause());
    ASSERT_TRUE(members[0]->client.RaiseEvent(9, Value(int32_t{1}), EventReceivers::Others));
    ASSERT_TRUE(PumpUntil([&] {
      return std::all_of(members.begin() + 1, members.end(),
                         [](UdpPeer* p) { return p->heard.Has("event 9 from 1"); });
    })) << it->first;
  }
  // New players are placed on the living nodes only.
  UdpPeer& late = Connect("late");
  ASSERT_TRUE(Matchmake(late, 5));
  EXPECT_NE(NodeOf(late), dead);
  EXPECT_NE(NodeOf(late), "?");
}

// A role without the directory it needs, or a node others cannot find, is named at start.
TEST(EgressServerRoles, RoleOptionsThatCannotWorkAreNamed) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--role", "relay"}, "role 'relay' is none of lobby, game, all"},
      {{"--role", "lobby"}, "role lobby needs --redis HOST:PORT, where the other nodes meet"},
      {{"--role", "game"}, "role game needs --redis HOST:PORT, where the other nodes meet"},
      {{"--redis", "127.0.0.1:6379", "--node-id", "a b"},
       "node id 'a b' is not 1..64 of A-Z a-z 0-9 . _ -"},
      {{"--redis", "127.0.0.1:6379", "--node-ttl-ms", "100"},
       "nodeTtlMs = 100 is outside 300..600000"},
      {{"--role", "game", "--redis", "127.0.0.1:6379", "--bind", "0.0.0.0"},
       "a node listening on 0.0.0.0 needs --node-address, the address clients reach"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"egress-server"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    for (auto& a : args)
      argv.push_back(a.data());
    ServerOptions options;
    std::string message;
    bool exitNow = false;
    EXPECT_FALSE(ParseServerOptions(int(argv.size()), argv.data(), options, message, exitNow))
        << c.message;
    EXPECT_EQ(message, c.message);
  }
}

// A lobby that cannot reach its directory does not start as if alone.
TEST(EgressServerRoles, ANodeWhoseDirectoryIsUnreachableDoesNotStart) {
  ServerProcess server({"--role", "lobby", "--redis", "127.0.0.1:1"});
  ASSERT_TRUE(server.WaitForExit());
  EXPECT_EQ(server.ExitCode(), 1);
}

}  // namespace
}  // namespace egress::server::testing
