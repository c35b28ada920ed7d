#include "platform/roomserver/tests/Scenario.h"

namespace egress::roomserver::testing {
namespace {

using Matchmaking = Scenario;

// Random matchmaking joins only a visible, open room with space whose lobby-listed
// "Scene" equals the wanted level; otherwise it fails with NoMatchFound.
TEST_F(Matchmaking, RandomJoinMatchesLobbyPropertyAndSpace) {
  Enter("a", "level5", Options(2, {{"Scene", Value(5)}}, {"Scene"}));
  Enter("b", "level2", Options(4, {{"Scene", Value(2)}}, {"Scene"}));
  Enter("c", "unlisted", Options(4, {{"Scene", Value(7)}}, {}));

  struct Case {
    const char* who;
    Properties expected;
    int32_t expectedMax;
    const char* room;  // nullptr: no match
  };
  std::vector<Case> cases = {
      {"d", {{"Scene", Value(5)}}, 0, "level5"},  // fills level5 (2 of 2)
      {"e", {{"Scene", Value(5)}}, 0, nullptr},   // level5 is full now
      {"f", {{"Scene", Value(2)}}, 0, "level2"},
      {"g", {{"Scene", Value(2.0f)}}, 0, nullptr},  // a float 2 is not the int 2
      {"h", {{"Scene", Value(7)}}, 0, nullptr},     // "Scene" is not listed there
      {"i", {{"Scene", Value(2)}}, 3, nullptr},     // wrong size
      {"j", {{"Scene", Value(2)}}, 4, "level2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.who);
    Peer& p = Connect(c.who);
    ASSERT_TRUE(p.client.JoinRandomRoom(c.expected, c.expectedMax));
    ASSERT_TRUE(RunUntil([&] { return p.client.State() != ClientState::Joining; }));
    if (c.room) {
      ASSERT_TRUE(p.client.InRoom());
      EXPECT_EQ(p.client.CurrentRoom()->name, c.room);
    } else {
      EXPECT_FALSE(p.client.InRoom());
      EXPECT_TRUE(p.heard.Has("random failed NoMatchFound"));
    }
  }
}

// What a room lists changes what a random join finds, at once: a room the master closes
// and opens again, a scene property the room changes, a place a player leaves.
TEST_F(Matchmaking, RandomJoinSeesWhatTheRoomListsNow) {
  Peer& a = Enter("a", "first", Options(2, {{"Scene", Value(1)}}, {"Scene"}));
  Peer& b = Enter("b", "first");
  // Joins a random room of the scene and leaves it again; the room it found, or "".
  auto visit = [&](const char* who, int32_t scene) -> std::string {
    Peer& p = Connect(who);
    p.client.JoinRandomRoom({{"Scene", Value(scene)}});
    RunUntil([&] { return p.client.State() != ClientState::Joining; });
    if (!p.client.InRoom()) return "";
    std::string name = p.client.CurrentRoom()->name;
    p.client.LeaveRoom();
    RunUntil([&] { return !p.client.InRoom(); });
    RunFor(0.2);
    return name;
  };
  auto step = [&](const std::function<void()>& change) {
    change();
    RunFor(0.2);
  };
  EXPECT_EQ(visit("c", 1), "") << "full";
  step([&] { b.client.LeaveRoom(); });
  EXPECT_EQ(visit("d", 1), "first") << "the place b left";
  step([&] { a.client.SetRoomFlags(false, true); });
  EXPECT_EQ(visit("e", 1), "") << "closed";
  step([&] { a.client.SetRoomProperties({{"Round", Value(2)}}); });  // while it is closed
  step([&] { a.client.SetRoomFlags(true, true); });
  EXPECT_EQ(visit("f", 1), "first") << "open again";
  step([&] { a.client.SetRoomProperties({{"Scene", Value(3)}}); });
  EXPECT_EQ(visit("g", 1), "") << "now of scene 3";
  EXPECT_EQ(visit("h", 3), "first");
}

// A private room: invisible to random matchmaking, found by name with join-or-create.
TEST_F(Matchmaking, JoinOrCreateInvisibleNamedRoom) {
  RoomOptions hidden = Options(4, {{"Scene", Value(1)}}, {"Scene"});
  hidden.isVisible = false;
  Peer& a = Enter("a", "secret", hidden);
  EXPECT_TRUE(a.client.IsMasterClient());

  Peer& b = Connect("b");
  b.client.JoinRandomRoom({{"Scene", Value(1)}});
  RunUntil([&] { return b.client.State() != ClientState::Joining; });
  EXPECT_FALSE(b.client.InRoom());

  b.client.JoinOrCreateRoom("secret", Options());
  ASSERT_TRUE(RunUntil([&] { return b.client.InRoom(); }));
  EXPECT_EQ(b.client.CurrentRoom()->PlayerCount(), 2);
  EXPECT_EQ(GetInt(b.client.CurrentRoom()->CustomProperties(), "Scene"), 1);
  EXPECT_FALSE(b.client.IsMasterClient());
  RunFor(0.1);
  EXPECT_TRUE(a.heard.Has("entered 2"));
}

TEST_F(Matchmaking, RoomOperationsAnswerWithErrors) {
  Enter("a", "full", Options(1));
  RoomOptions closed = Options();
  closed.isOpen = false;
  Enter("b", "closed", closed);
  Peer& c = Connect("c");
  struct Case {
    std::function<void()> op;
    const char* heard;
  };
  std::vector<Case> cases = {
      {[&] { c.client.JoinRoom("nowhere"); }, "join failed RoomNotFound"},
      {[&] { c.client.JoinRoom("full"); }, "join failed RoomFull"},
      {[&] { c.client.JoinRoom("closed"); }, "join failed RoomClosed"},
      {[&] { c.client.CreateRoom("full", Options()); }, "create failed RoomExists"},
      {[&] { c.client.CreateRoom("big", Options(200)); }, "create failed InvalidArgument"},
      {[&] { c.client.CreateRoom(std::string(100, 'x'), Options()); },
       "create failed InvalidArgument"},
      {[&] { c.client.RejoinRoom("full"); }, "join failed RejoinRefused"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.heard);
    c.heard.lines.clear();
    k.op();
    ASSERT_TRUE(RunUntil([&] { return c.heard.Has(k.heard); }));
    EXPECT_EQ(c.client.State(), ClientState::ConnectedToMaster);
  }
  // A generated name for a room created without one.
  c.client.CreateRoom("", Options());
  ASSERT_TRUE(RunUntil([&] { return c.client.InRoom(); }));
  EXPECT_EQ(c.client.CurrentRoom()->name.size(), 12u);
}

TEST_F(Matchmaking, ConnectionRefusals) {
  config.maxUsers = 1;
  config.regions = {"eu", "us"};
  StartServer();
  Connect("first");
  struct Case {
    std::string region;
    std::string appVersion;
    const char* cause;
  };
  std::vector<Case> cases = {{"eu", "1", "disconnected MaxUsers"},
                             {"asia", "1", "disconnected InvalidRegion"}};
  for (const auto& c : cases) {
    Peer& p = AddPeer("p" + c.region);
    p.client.ConnectToRegion(c.region, now);
    ASSERT_TRUE(RunUntil([&] { return p.heard.Has(c.cause); })) << c.cause;
    EXPECT_EQ(p.client.LastCause() == DisconnectCause::MaxUsers ||
                  p.client.LastCause() == DisconnectCause::InvalidRegion,
              true);
  }
}

TEST_F(Matchmaking, ApplicationVersionMustMatch) {
  config.appVersion = "2";
  StartServer();
  Peer& p = AddPeer("old");
  p.client.ConnectUsingSettings(now);
  ASSERT_TRUE(RunUntil([&] { return p.heard.Has("disconnected AuthenticationFailed"); }));
}

// An empty fixed region probes every configured region and picks the fastest.
TEST_F(Matchmaking, BestRegionByPing) {
  config.regions = {"eu", "us"};
  StartServer();
  auto usTransport = net.Listen("sim://us");
  ServerConfig usConfig = config;
  RoomServer us(usConfig, *usTransport);
  Peer& p = AddPeer("p");
  p.client.SetAppSettings({"egress", "1", "", {{"eu", "sim://eu"}, {"us", "sim://us"}}});
  net.SetConditions("p", {0.01, 0, 0});
  p.client.ConnectUsingSettings(now);
  // "us" answers faster only because the eu server is made slow to serve.
  for (int i = 0; i < 500 && !p.client.IsConnected(); ++i) {
    now += 0.01;
    net.SetTime(now);
    if (i % 10 == 0) server->Service(now);
    us.Service(now);
    p.client.Service(now);
  }
  ASSERT_TRUE(p.client.IsConnected());
  EXPECT_EQ(p.client.CloudRegion(), "us");
}

}  // namespace
}  // namespace egress::roomserver::testing
