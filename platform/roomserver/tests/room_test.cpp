#include "platform/roomserver/tests/Scenario.h"

namespace egress::roomserver::testing {
namespace {

using RoomScenario = Scenario;

// A late joiner gets every room property, the room's objects and the buffered calls in
// the order they were made, and none of the unbuffered calls.
TEST_F(RoomScenario, LateJoinerGetsStateObjectsAndBufferedCallsInOrder) {
  Peer& a = Enter("a", "r", Options(4, {{"ExitLevel1", Value(7)}}));
  a.client.SetRoomProperties({{"st", Value(12.5)}, {"RedKey", Value(true)}});
  auto kitty =
      a.client.Instantiate("Kitty", {1, 2, 3}, {}, {Value(4)}, true, OwnershipMode::Takeover);
  ASSERT_TRUE(kitty);
  a.client.SendRpc(5, "StartGame", RpcTarget::ToAllBuffered, {});
  a.client.SendRpc(5, "RPC_SendNotification", RpcTarget::ToOthers, {Value("hi")});
  a.client.SendRpc(kitty->viewId, "RPC_SyncAI", RpcTarget::ToOthersBuffered, {Value(3.0f)});
  a.client.SendRpc(6, "RPC_OpenDoor", RpcTarget::ToAllViaServer, {});
  a.client.SendRpc(7, "RPC_Destroy", RpcTarget::ToAllBuffered, {Value(1)});
  RunFor(0.2);
  EXPECT_TRUE(a.heard.Has("rpc 6 RPC_OpenDoor"));  // via the server, to the sender too

  Peer& b = Enter("b", "r");
  const auto& props = b.client.CurrentRoom()->CustomProperties();
  EXPECT_EQ(GetInt(props, "ExitLevel1"), 7);
  EXPECT_EQ(GetDouble(props, "st"), 12.5);
  EXPECT_TRUE(GetBool(props, "RedKey"));
  std::vector<std::string> expected = {
      "object " + std::to_string(kitty->viewId) + " Kitty",
      "rpc 5 StartGame",
      "rpc " + std::to_string(kitty->viewId) + " RPC_SyncAI float 3",
      "rpc 7 RPC_Destroy int 1",
  };
  std::vector<std::string> heard;
  for (const auto& l : b.heard.lines) {
    if (l.rfind("object", 0) == 0 || l.rfind("rpc", 0) == 0) heard.push_back(l);
  }
  EXPECT_EQ(heard, expected);
  EXPECT_EQ(b.heard.lines.back(), "joined");
}

// Removing a view's buffered calls before buffering a new one keeps only the new one.
TEST_F(RoomScenario, RemovedBufferedCallsAreNotReplayed) {
  Peer& a = Enter("a", "r");
  a.client.SendRpc(9, "RPC_HandleFuseBox", RpcTarget::ToAllBuffered, {Value(1)});
  a.client.SendRpc(9, "RPC_HandleGenerator", RpcTarget::ToAllBuffered, {Value(1)});
  a.client.SendRpc(9, "RPC_HandleFuseBox", RpcTarget::ToAllBuffered, {Value(2)});
  a.client.RemoveBufferedRpcs(9, "RPC_HandleFuseBox");
  a.client.SendRpc(9, "RPC_HandleFuseBox", RpcTarget::ToAllBuffered, {Value(3)});
  RunFor(0.1);
  Peer& b = Enter("b", "r");
  EXPECT_EQ(b.heard.With("rpc"), (std::vector<std::string>{"rpc 9 RPC_HandleGenerator int 1",
                                                           "rpc 9 RPC_HandleFuseBox int 3"}));
  a.client.RemoveBufferedRpcs(9);
  RunFor(0.1);
  Peer& c = Enter("c", "r");
  EXPECT_TRUE(c.heard.With("rpc").empty());
}

// A replacing call takes the place of the view's earlier calls of its method, whoever sent
// them and whoever sends it (a scene view's calls only the master may remove): a machine
// used over and over keeps one place in the buffer, even when the buffer is full.
TEST_F(RoomScenario, AReplacingCallKeepsOnePlacePerViewAndMethod) {
  config.maxBufferedCalls = 4;
  StartServer();
  Peer& a = Enter("a", "r");
  Peer& b = Enter("b", "r");
  a.client.SendRpc(9, "RPC_HandleFuseBox", RpcTarget::ToAllBufferedReplacing, {Value(2)});
  a.client.SendRpc(9, "RPC_HandleGenerator", RpcTarget::ToAllBufferedReplacing, {});
  a.client.SendRpc(8, "RPC_HandleFuseBox", RpcTarget::ToAllBuffered, {Value(1)});
  a.client.SendRpc(5, "StartGame", RpcTarget::ToAllBuffered, {});
  RunFor(0.1);
  // The buffer is full; b, not the master, replaces a's call many times over.
  for (int i = 3; i < 20; ++i)
    b.client.SendRpc(9, "RPC_HandleFuseBox", RpcTarget::ToAllBufferedReplacing, {Value(i)});
  RunFor(0.1);
  EXPECT_FALSE(b.heard.Has("failed SendRpc"));
  Peer& c = Enter("c", "r");
  EXPECT_EQ(c.heard.With("rpc"),
            (std::vector<std::string>{"rpc 9 RPC_HandleGenerator", "rpc 8 RPC_HandleFuseBox int 1",
                                      "rpc 5 StartGame", "rpc 9 RPC_HandleFuseBox int 19"}));
}

// Remote-call delivery modes: who runs the call.
TEST_F(RoomScenario, DeliveryModes) {
  Peer& a = Enter("a", "r");
  Peer& b = Enter("b", "r");
  Peer& c = Enter("c", "r");
  struct Case {
    RpcTarget target;
    Peer* sender;
    int32_t targetActor;
    std::vector<bool> runs;  // a, b, c
  };
  std::vector<Case> cases = {
      {RpcTarget::ToAll, &b, 0, {true, true, true}},
      {RpcTarget::ToOthers, &b, 0, {true, false, true}},
      {RpcTarget::ToAllBuffered, &b, 0, {true, true, true}},
      {RpcTarget::ToOthersBuffered, &b, 0, {true, false, true}},
      {RpcTarget::ToAllViaServer, &b, 0, {true, true, true}},
      {RpcTarget::ToAllBufferedReplacing, &b, 0, {true, true, true}},
      {RpcTarget::ToMaster, &b, 0, {true, false, false}},
      {RpcTarget::ToMaster, &a, 0, {true, false, false}},
      {RpcTarget::ToPlayer, &a, 3, {false, false, true}},
      {RpcTarget::ToPlayer, &c, 3, {false, false, true}},
  };
  int n = 0;
  for (const auto& k : cases) {
    std::string method = "M" + std::to_string(n++);
    SCOPED_TRACE(method);
    k.sender->client.SendRpc(5, method, k.target, {}, k.targetActor);
    RunFor(0.1);
    Peer* all[] = {&a, &b, &c};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(all[i]->heard.Has("rpc 5 " + method), k.runs[i]) << all[i]->name;
    }
  }
}

TEST_F(RoomScenario, EventReceivers) {
  Peer& a = Enter("a", "r");
  Peer& b = Enter("b", "r");
  Peer& c = Enter("c", "r");
  struct Case {
    uint8_t code;
    EventReceivers receivers;
    Value::IntArray targets;
    std::vector<bool> heard;
  };
  std::vector<Case> cases = {{13, EventReceivers::Others, {}, {true, false, true}},
                             {24, EventReceivers::All, {}, {true, true, true}},
                             {15, EventReceivers::MasterClient, {}, {true, false, false}},
                             {11, EventReceivers::Actors, {3, 3}, {false, false, true}}};
  for (const auto& k : cases) {
    b.client.RaiseEvent(k.code, Value(Value::IntArray{1, 2}), k.receivers, k.targets);
    RunFor(0.1);
    std::string line = "event " + std::to_string(k.code) + " from 2";
    EXPECT_EQ(a.heard.With(line).size(), k.heard[0] ? 1u : 0u) << line;
    EXPECT_EQ(b.heard.With(line).size(), k.heard[1] ? 1u : 0u) << line;
    EXPECT_EQ(c.heard.With(line).size(), k.heard[2] ? 1u : 0u) << line;
  }
}

// The master leaves: the next active actor becomes master; an inactive one is skipped.
TEST_F(RoomScenario, MasterMovesToNextActiveActor) {
  Peer& a = Enter("a", "r");
  Peer& b = Enter("b", "r");
  Peer& c = Enter("c", "r");
  Peer& d = Enter("d", "r");
  b.client.LeaveRoom(true);  // inactive
  RunFor(0.2);
  a.client.LeaveRoom();
  RunFor(0.2);
  EXPECT_TRUE(c.client.IsMasterClient());
  EXPECT_TRUE(d.heard.Has("master 3"));
  // The player after a given one in actor order skips the inactive and wraps around.
  ASSERT_NE(c.client.NextPlayer(3), nullptr);
  EXPECT_EQ(c.client.NextPlayer(3)->actorNumber, 4);
  EXPECT_EQ(c.client.NextPlayer(4)->actorNumber, 3);
  EXPECT_TRUE(d.heard.Has("player left 2 inactive"));
  EXPECT_TRUE(d.heard.Has("player left 1"));
  EXPECT_TRUE(a.heard.Has("left"));
  // Master of the highest number leaving wraps around to the lowest active one.
  c.client.SetMasterClient(4);
  RunFor(0.2);
  d.client.LeaveRoom();
  RunFor(0.2);
  EXPECT_TRUE(c.client.IsMasterClient());
}

// Two clients ask to become master at once: the server applies the first only.
TEST_F(RoomScenario, RacingSetMasterClientAppliedOnce) {
  Peer& a = Enter("a", "r");
  Peer& b = Enter("b", "r");
  Peer& c = Enter("c", "r");
  b.client.SetMasterClient(2);
  c.client.SetMasterClient(3);
  RunFor(0.3);
  EXPECT_EQ(a.heard.With("master").size(), 1u);
  EXPECT_EQ(b.client.CurrentRoom()->masterClient, c.client.CurrentRoom()->masterClient);
  int32_t master = a.client.CurrentRoom()->masterClient;
  EXPECT_TRUE(master == 2 || master == 3);
  Peer& loser = master == 2 ? c : b;
  EXPECT_TRUE(loser.heard.Has("failed SetMasterClient ExpectedValueMismatch"));
}

// A player whose link dies stays inactive with its properties and objects, rejoins
// within the time-to-live and is refused after it.
TEST_F(RoomScenario, TimedOutPlayerRejoinsWithinTtlOnly) {
  RoomOptions o = Options();
  o.playerTtlMs = 5000;
  Peer& a = Enter("a", "r", o);
  Peer& b = Enter("b", "r", o);
  b.client.SetPlayerProperties({{"Skin", Value(3)}});
  auto avatar =
      b.client.Instantiate("GrannyPlayer", {1, 1, 1}, {}, {}, false, OwnershipMode::Fixed);
  RunFor(0.2);
  config.peerTimeoutMs = 1000;
  net.SetCut("b", true);
  ASSERT_TRUE(RunUntil([&] { return a.heard.Has("player left 2 inactive"); }, 15));
  const Player* ghost = a.client.CurrentRoom()->Find(2);
  ASSERT_NE(ghost, nullptr);
  EXPECT_TRUE(ghost->isInactive);
  EXPECT_EQ(GetInt(ghost->properties, "Skin"), 3);
  ASSERT_TRUE(RunUntil([&] { return !b.client.IsConnected(); }, 15));
  EXPECT_EQ(b.client.LastCause(), DisconnectCause::ClientTimeout);

  net.SetCut("b", false);
  ASSERT_TRUE(b.client.ReconnectAndRejoin(now));
  ASSERT_TRUE(RunUntil([&] { return b.client.InRoom(); }));
  EXPECT_EQ(b.client.LocalActor(), 2);
  EXPECT_EQ(GetInt(b.client.LocalPlayer()->properties, "Skin"), 3);
  EXPECT_EQ(b.client.Objects().count(avatar->viewId), 1u);
  RunFor(0.1);
  EXPECT_TRUE(a.heard.Has("entered 2"));

  // Gone for longer than the time-to-live: refused, and its avatar went with it.
  net.SetCut("b", true);
  ASSERT_TRUE(RunUntil([&] { return !b.client.IsConnected(); }, 15));
  ASSERT_TRUE(RunUntil([&] { return a.heard.Has("player left 2"); }, 10));
  EXPECT_TRUE(a.heard.Has("destroyed " + std::to_string(avatar->viewId)));
  net.SetCut("b", false);
  ASSERT_TRUE(b.client.ReconnectAndRejoin(now));
  ASSERT_TRUE(RunUntil([&] { return b.heard.Has("join failed RejoinRefused"); }));
}

// The late close of a replaced connection does not evict the actor from its new one.
TEST_F(RoomScenario, LateCloseOfOldConnectionKeepsTheNewOne) {
  Peer& a = Enter("a", "r");
  Peer& b = Enter("b", "r");
  (void)a;
  // b's link goes silent; b gives up on it long before the server does and rejoins on
  // a new link while the server still holds the old one.
  b.client.SetTimeoutMs(2000);
  net.SetCut("b", true);
  ASSERT_TRUE(RunUntil([&] { return !b.client.IsConnected(); }, 15));
  net.SetCut("b", false);
  b.client.ReconnectAndRejoin(now);
  ASSERT_TRUE(RunUntil([&] { return b.client.InRoom(); }));
  EXPECT_FALSE(a.heard.Has("player left 2 inactive"));
  RunFor(config.peerTimeoutMs / 1000.0 + 1);
  EXPECT_TRUE(b.client.InRoom());
  EXPECT_FALSE(b.client.CurrentRoom()->Find(2)->isInactive);
  b.client.SendRpc(5, "ping", RpcTarget::ToOthers, {});
  RunFor(0.1);
  EXPECT_TRUE(a.heard.Has("rpc 5 ping"));
  EXPECT_TRUE(a.client.CurrentRoom()->Find(2) && !a.client.CurrentRoom()->Find(2)->isInactive);
}

// A write with an expected value is refused when another write got there first.
TEST_F(RoomScenario, ExpectedValueCheckRefusesStaleWrite) {
  Peer& a = Enter("a", "r", Options(4, {{"Fuse", Value(0)}}));
  Peer& b = Enter("b", "r");
  a.client.SetRoomProperties({{"Fuse", Value(1)}}, {{"Fuse", Value(0)}});
  b.client.SetRoomProperties({{"Fuse", Value(1)}}, {{"Fuse", Value(0)}});
  RunFor(0.2);
  EXPECT_EQ(GetInt(a.client.CurrentRoom()->CustomProperties(), "Fuse"), 1);
  EXPECT_EQ(a.heard.With("room props Fuse").size(), 1u);  // the sender hears its echo
  EXPECT_TRUE(b.heard.Has("failed SetProperties ExpectedValueMismatch"));
  // Absent is expected as null.
  b.client.SetRoomProperties({{"Toy", Value(1)}}, {{"Toy", Value()}});
  RunFor(0.2);
  EXPECT_EQ(GetInt(a.client.CurrentRoom()->CustomProperties(), "Toy"), 1);
}

// Room objects stay when their creator leaves; player objects go with their owner.
TEST_F(RoomScenario, RoomObjectsSurviveTheirCreator) {
  Peer& a = Enter("a", "r");
  Peer& b = Enter("b", "r");
  auto enemy = a.client.Instantiate("Bacteria", {}, {}, {}, true, OwnershipMode::Takeover);
  auto avatar = a.client.Instantiate("GrannyPlayer", {}, {}, {}, false, OwnershipMode::Fixed);
  a.client.SendRpc(enemy->viewId, "RPC_SetDestination", RpcTarget::ToAllBuffered,
                   {Value(Vector3(1, 0, 1))});
  RunFor(0.2);
  EXPECT_EQ(b.client.Objects().size(), 2u);
  a.client.LeaveRoom();
  RunFor(0.2);
  EXPECT_TRUE(b.heard.Has("destroyed " + std::to_string(avatar->viewId)));
  EXPECT_FALSE(b.heard.Has("destroyed " + std::to_string(enemy->viewId)));
  EXPECT_TRUE(b.client.IsMasterClient());
  EXPECT_TRUE(b.client.IsMine(enemy->viewId));
  Peer& c = Enter("c", "r");
  EXPECT_TRUE(c.heard.Has("object " + std::to_string(enemy->viewId) + " Bacteria"));
  EXPECT_FALSE(c.heard.Has("object " + std::to_string(avatar->viewId) + " GrannyPlayer"));
  EXPECT_EQ(c.heard.With("rpc").size(), 1u);
  // Destroying it removes its buffered calls too.
  b.client.Destroy(enemy->viewId);
  RunFor(0.2);
  Peer& d = Enter("d", "r");
  EXPECT_TRUE(d.heard.With("object").empty());
  EXPECT_TRUE(d.heard.With("rpc").empty());
}

TEST_F(RoomScenario, OwnershipTransferTakeoverAndRequests) {
  Peer& a = Enter("a", "r");
  Peer& b = Enter("b", "r");
  Peer& c = Enter("c", "r");
  auto takeover = a.client.Instantiate("Kitty", {}, {}, {}, false, OwnershipMode::Takeover);
  auto request = a.client.Instantiate("Toy", {}, {}, {}, false, OwnershipMode::Request);
  auto fixed = a.client.Instantiate("GrannyPlayer", {}, {}, {}, false, OwnershipMode::Fixed);
  RunFor(0.2);
  std::string t = std::to_string(takeover->viewId), r = std::to_string(request->viewId),
              f = std::to_string(fixed->viewId);
  b.client.RequestOwnership(takeover->viewId);
  b.client.RequestOwnership(request->viewId);
  b.client.RequestOwnership(fixed->viewId);
  RunFor(0.2);
  EXPECT_TRUE(a.heard.Has("owner " + t + " 2"));
  EXPECT_TRUE(b.client.IsMine(takeover->viewId));
  EXPECT_TRUE(a.heard.Has("ownership requested " + r + " by 2"));
  EXPECT_TRUE(b.heard.Has("ownership failed " + f));
  EXPECT_FALSE(b.client.IsMine(fixed->viewId));
  a.client.TransferOwnership(request->viewId, 2);
  RunFor(0.2);
  EXPECT_TRUE(b.heard.Has("owner " + r + " 2"));
  // Neither owner nor master cannot give it away; only the owner's stream is relayed.
  c.client.TransferOwnership(request->viewId, 3);
  a.client.SendViewSync(request->viewId, {Value(1)});
  b.client.SendViewSync(request->viewId, {Value(2)});
  RunFor(0.2);
  EXPECT_TRUE(c.heard.Has("failed TransferOwnership NotAllowed"));
  EXPECT_TRUE(a.heard.Has("sync " + r + " int 2"));
  EXPECT_TRUE(c.heard.Has("sync " + r + " int 2"));
  EXPECT_FALSE(c.heard.Has("sync " + r + " int 1"));
}

// The level the master loads is what every later joiner is told to load; calls
// buffered on scene views belong to that level only.
// Closing and hiding a room: every peer sees it, matchmaking stops finding it.
TEST_F(RoomScenario, ClosedRoomIsNotJoined) {
  Peer& a = Enter("a", "r", Options(4, {{"Scene", Value(1)}}, {"Scene"}));
  Peer& b = Enter("b", "r");
  a.client.SetRoomFlags(false, false);
  RunFor(0.2);
  EXPECT_FALSE(b.client.CurrentRoom()->options.isOpen);
  EXPECT_FALSE(b.client.CurrentRoom()->options.isVisible);
  Peer& c = Connect("c");
  c.client.JoinRoom("r");
  ASSERT_TRUE(RunUntil([&] { return c.heard.Has("join failed RoomClosed"); }));
  c.client.JoinRandomRoom({{"Scene", Value(1)}});
  ASSERT_TRUE(RunUntil([&] { return c.heard.Has("random failed NoMatchFound"); }));
}

TEST_F(RoomScenario, LevelFollowsTheMaster) {
  Peer& a = Enter("a", "r");
  Peer& b = Enter("b", "r");
  a.client.SetLevel("Level0");
  b.client.SetLevel("Poolrooms");
  a.client.SendRpc(5, "StartGame", RpcTarget::ToAllBuffered, {});
  RunFor(0.2);
  EXPECT_TRUE(b.heard.Has("level Level0"));
  Peer& c = Enter("c", "r");
  EXPECT_EQ(c.client.CurrentRoom()->level, "Level0");
  EXPECT_TRUE(c.heard.Has("rpc 5 StartGame"));
  a.client.SetLevel("CaveSystem");
  RunFor(0.2);
  Peer& d = Enter("d", "r");
  EXPECT_EQ(d.client.CurrentRoom()->level, "CaveSystem");
  EXPECT_TRUE(d.heard.With("rpc").empty());
}

// Objects belong to the level they were made in: a level change ends the player and room
// objects of the level before with their buffered calls, and an object its creator made
// before hearing of the change is refused. Loading the same level again starts it afresh.
TEST_F(RoomScenario, ALevelChangeEndsTheObjectsOfTheLevelBefore) {
  Peer& a = Enter("a", "r");
  Peer& b = Enter("b", "r");
  a.client.SetLevel("Level0");
  RunFor(0.2);
  auto avatarA = a.client.Instantiate("PlayerAvatar", {}, {}, {}, false, OwnershipMode::Fixed);
  auto avatarB = b.client.Instantiate("PlayerAvatar", {}, {}, {}, false, OwnershipMode::Fixed);
  auto crate = a.client.Instantiate("Crate", {}, {}, {}, true, OwnershipMode::Fixed);
  a.client.SendRpc(crate->viewId, "RPC_Sync", RpcTarget::ToOthersBuffered, {Value(1)});
  b.client.SendRpc(avatarB->viewId, "RPC_Sync", RpcTarget::ToOthersBuffered, {Value(2)});
  RunFor(0.2);
  ASSERT_EQ(b.client.Objects().size(), 3u);

  a.client.SetLevel("Poolrooms");
  // b has not heard of the change yet: its next object belongs to the level that ends.
  auto late = b.client.Instantiate("PlayerAvatar", {}, {}, {}, false, OwnershipMode::Fixed);
  RunFor(0.2);
  EXPECT_TRUE(b.heard.Has("failed Instantiate InvalidOperation"));
  EXPECT_TRUE(a.client.Objects().empty());
  EXPECT_TRUE(b.client.Objects().empty()) << "b forgets the objects of the level before";
  auto next = a.client.Instantiate("PlayerAvatar", {}, {}, {}, false, OwnershipMode::Fixed);
  auto nextB = b.client.Instantiate("PlayerAvatar", {}, {}, {}, false, OwnershipMode::Fixed);
  RunFor(0.2);
  EXPECT_EQ(b.client.Objects().size(), 2u);
  Peer& c = Enter("c", "r");
  EXPECT_EQ(
      c.heard.With("object"),
      (std::vector<std::string>{"object " + std::to_string(next->viewId) + " PlayerAvatar",
                                "object " + std::to_string(nextB->viewId) + " PlayerAvatar"}));
  EXPECT_TRUE(c.heard.With("rpc").empty());
  for (int32_t gone : {avatarA->viewId, avatarB->viewId, crate->viewId, late->viewId})
    EXPECT_FALSE(c.client.Objects().count(gone)) << gone;

  a.client.SetLevel("Poolrooms");
  RunFor(0.2);
  EXPECT_TRUE(c.heard.Has("level Poolrooms"));
  EXPECT_TRUE(c.client.Objects().empty()) << "the level loaded again starts with nothing";
  Peer& d = Enter("d", "r");
  EXPECT_TRUE(d.heard.With("object").empty());
}

// While the queue is off nothing is dispatched; switched on, everything comes in order.
TEST_F(RoomScenario, MessageQueueHoldsAndReleasesInOrder) {
  Peer& a = Enter("a", "r");
  Peer& b = Enter("b", "r");
  b.client.SetMessageQueueRunning(false);
  a.client.SendRpc(5, "first", RpcTarget::ToOthers, {});
  a.client.SetRoomProperties({{"st", Value(3.0)}});
  a.client.RaiseEvent(14, Value(), EventReceivers::Others);
  a.client.SendRpc(5, "second", RpcTarget::ToOthers, {});
  RunFor(0.5);
  size_t before = b.heard.lines.size();
  EXPECT_EQ(GetDouble(b.client.CurrentRoom()->CustomProperties(), "st"), 0.0);
  b.client.SetMessageQueueRunning(true);
  Step();
  std::vector<std::string> after(b.heard.lines.begin() + before, b.heard.lines.end());
  EXPECT_EQ(after, (std::vector<std::string>{"rpc 5 first", "room props st", "event 14 from 1",
                                             "rpc 5 second"}));
}

// Server time agrees across clients within 5 ms under 50 ms latency with jitter.
TEST_F(RoomScenario, ServerTimeAgreesUnderLatency) {
  net.SetDefaultConditions({0.05, 0.01, 0.05});
  std::vector<Peer*> ps;
  for (int i = 0; i < 4; ++i) {
    net.SetConditions("p" + std::to_string(i), {0.02 + 0.02 * i, 0.01, 0.05});
    Peer& p = AddPeer("p" + std::to_string(i));
    p.skew = 1000.0 * (i + 1) - 3.7 * i;
    p.client.ConnectUsingSettings(now + p.skew);
    ps.push_back(&p);
  }
  RunFor(5);
  for (Peer* p : ps) {
    ASSERT_TRUE(p->client.IsConnected());
    EXPECT_NEAR(p->client.ServerTime(now + p->skew), now, 0.005) << p->name;
    EXPECT_GT(p->client.RoundTripMs(), 30);
  }
}

}  // namespace
}  // namespace egress::roomserver::testing
