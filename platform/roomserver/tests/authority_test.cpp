#include "platform/roomserver/tests/Scenario.h"

namespace egress::roomserver::testing {
namespace {

using Authority = Scenario;

// The server stamps senders and refuses what a client may not do.
TEST_F(Authority, RefusesWhatTheSenderMayNotDo) {
  Peer& a = Enter("a", "r");
  Peer& b = Enter("b", "r");
  auto own = a.client.Instantiate("GrannyPlayer", {}, {}, {}, false, OwnershipMode::Fixed);
  RunFor(0.2);
  struct Case {
    std::function<void()> op;
    const char* heard;
  };
  std::vector<Case> cases = {
      {[&] { b.client.Instantiate("Bacteria", {}, {}, {}, true, OwnershipMode::Fixed); },
       "failed Instantiate NotAllowed"},
      {[&] { b.client.Destroy(own->viewId); }, "failed Destroy NotAllowed"},
      {[&] { b.client.Destroy(5); }, "failed Destroy NotAllowed"},  // a scene view
      {[&] { b.client.DestroyAll(); }, nullptr},  // refused locally: not the master
      {[&] { b.client.TransferOwnership(own->viewId, 2); }, "failed TransferOwnership NotAllowed"},
      {[&] { b.client.SetLevel("Level0"); }, nullptr},
      {[&] { b.client.RemoveBufferedRpcs(own->viewId); }, "failed RemoveBufferedRpcs NotAllowed"},
      {[&] { b.client.SendRpc(4321, "RPC_TakeDamage", RpcTarget::ToAll, {}); },
       "failed SendRpc UnknownView"},
      {[&] { b.client.SendRpc(5, "x", RpcTarget::ToPlayer, {}, 9); },
       "failed SendRpc InvalidArgument"},
      {[&] { b.client.SetMasterClient(7); }, "failed SetMasterClient InvalidArgument"},
      {[&] { b.client.SetRoomFlags(false, false); }, "failed SetRoomFlags NotAllowed"},
  };
  for (const auto& k : cases) {
    k.op();
    RunFor(0.2);
    if (k.heard) {
      EXPECT_TRUE(b.heard.Has(k.heard)) << k.heard;
    }
  }
  EXPECT_TRUE(a.client.Objects().count(own->viewId));
  EXPECT_TRUE(a.client.IsMine(own->viewId));
  EXPECT_TRUE(a.client.IsMasterClient());
  EXPECT_EQ(a.client.CurrentRoom()->level, "");
  EXPECT_TRUE(a.client.CurrentRoom()->options.isOpen);
  EXPECT_TRUE(a.client.CurrentRoom()->options.isVisible);
}

// A client writing another player's properties, or a view outside its range, is
// refused even if it forges the message itself.
TEST_F(Authority, ForgedRequestsAreRefused) {
  Peer& a = Enter("a", "r");
  Peer& b = Enter("b", "r");
  auto forge = [&](const auto& message) {
    b.transport->Send(1, Channel::Reliable, Encode(message));
    RunFor(0.2);
  };
  forge(SetProperties{1, {{"Hiding", Value(true)}}, {}});
  EXPECT_TRUE(b.heard.Has("failed SetProperties NotAllowed"));
  EXPECT_FALSE(GetBool(a.client.LocalPlayer()->properties, "Hiding"));
  ObjectInfo o;
  o.viewId = 1001;  // actor 1's range
  o.templateName = "GrannyPlayer";
  forge(Instantiate{o, ""});
  EXPECT_TRUE(b.heard.Has("failed Instantiate InvalidArgument"));
  EXPECT_TRUE(a.client.Objects().empty());
  // A claim of the master role that names no expected master is no watchdog's claim.
  forge(SetMasterClient{2, 0});
  EXPECT_TRUE(b.heard.Has("failed SetMasterClient InvalidArgument"));
  EXPECT_TRUE(a.client.IsMasterClient());
  // Own properties are fine and reach everybody, the sender included.
  b.client.SetPlayerProperties({{"Hiding", Value(true)}});
  RunFor(0.2);
  EXPECT_TRUE(a.heard.Has("player props 2 Hiding"));
  EXPECT_TRUE(b.heard.Has("player props 2 Hiding"));
}

TEST_F(Authority, SizeAndRateLimitsDisconnectWithACause) {
  config.maxMessagesPerSecond = 50;
  config.maxPropertyBytes = 200;
  config.maxBufferedCalls = 3;
  StartServer();
  Peer& a = Enter("a", "r");
  Peer& b = Enter("b", "r");
  a.client.SetRoomProperties({{"big", Value(std::string(300, 'x'))}});
  for (int i = 0; i < 4; ++i)
    a.client.SendRpc(5, "b" + std::to_string(i), RpcTarget::ToAllBuffered, {});
  RunFor(0.3);
  EXPECT_TRUE(a.heard.Has("failed SetProperties LimitExceeded"));
  EXPECT_TRUE(a.heard.Has("failed SendRpc LimitExceeded"));
  EXPECT_EQ(b.heard.With("rpc").size(), 3u);

  for (int i = 0; i < 120; ++i)
    b.client.SendRpc(5, "spam", RpcTarget::ToOthers, {});
  ASSERT_TRUE(RunUntil([&] { return !b.client.IsConnected(); }));
  EXPECT_EQ(b.client.LastCause(), DisconnectCause::LimitExceeded);
  ASSERT_TRUE(RunUntil([&] { return a.heard.Has("player left 2 inactive"); }));
  a.client.SendRpc(5, "still", RpcTarget::ToAllViaServer, {});
  ASSERT_TRUE(RunUntil([&] { return a.heard.Has("rpc 5 still"); }));
}

// Garbage from one peer closes that peer only; the room goes on.
TEST_F(Authority, MalformedInputClosesOnlyTheSender) {
  Peer& a = Enter("a", "r", Options(16));
  Peer& b = Enter("b", "r");
  std::vector<Bytes> garbage = {{}, {0xc1}, {0x93, 0x01}, {0x91, 0x45}, Encode(Pong{1, 2})};
  for (const auto& g : garbage) {
    Peer& x = Enter("x" + std::to_string(peers.size()), "r");
    x.transport->Send(1, Channel::Reliable, g);
    ASSERT_TRUE(RunUntil([&] { return !x.client.IsConnected(); }));
    EXPECT_EQ(x.client.LastCause(), DisconnectCause::ProtocolError);
  }
  b.client.SendRpc(5, "alive", RpcTarget::ToOthers, {});
  ASSERT_TRUE(RunUntil([&] { return a.heard.Has("rpc 5 alive"); }));
  EXPECT_GE(server->Stats().refused, garbage.size());
}

// A message the server does not take (an id that is not in the table, or a message only
// the server sends) closes its sender with ProtocolError, and the event log names it; the
// room goes on without it.
TEST_F(Authority, UnknownAndMisdirectedMessagesAreRefusedByName) {
  std::vector<std::string> log;
  config.log = [&](const std::string& line) { log.push_back(line); };
  StartServer();
  Peer& a = Enter("a", "r", Options(16));
  struct Case {
    Bytes bytes;
    std::string logged;
  };
  std::vector<Case> cases = {
      {{0x91, 0xcc, 0xc8}, "malformed message: unknown message id 200"},
      {{0x91, 0x18}, "malformed message: unknown message id 24"},  // the next free client id
      {{0x91, 0x3f}, "malformed message: unknown message id 63"},
      {Encode(Welcome{"t", "u", "eu", 1, 1000}),
       "unexpected message Welcome, which only the server sends"},
      {Encode(RoomFlagsChanged{false, false}),
       "unexpected message RoomFlagsChanged, which only the server sends"},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].logged);
    Peer& x = Enter("x" + std::to_string(i), "r");
    x.transport->Send(1, Channel::Reliable, cases[i].bytes);
    ASSERT_TRUE(RunUntil([&] { return !x.client.IsConnected(); }));
    EXPECT_EQ(x.client.LastCause(), DisconnectCause::ProtocolError);
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string& line) {
      return line.find(" dropped: ProtocolError: " + cases[i].logged) != std::string::npos;
    }));
  }
  EXPECT_TRUE(a.client.CurrentRoom()->options.isOpen);
  EXPECT_EQ(a.client.CurrentRoom()->PlayerCount(), 1);
}

// Text that is not UTF-8, in a nick name, a room name, a property key or any string
// value, closes its sender with a protocol error; nobody else hears it.
TEST_F(Authority, TextThatIsNotUtf8ClosesTheSender) {
  Peer& a = Enter("a", "r", Options(16));
  const std::string bad = "Bob\xc0\xaf";
  Peer& named = AddPeer("named");
  named.client.SetNickName(bad);
  named.client.ConnectUsingSettings(now);
  ASSERT_TRUE(RunUntil([&] { return named.heard.Has("disconnected ProtocolError"); }));
  EXPECT_FALSE(named.heard.Has("connected"));

  std::vector<std::function<void(RoomClient&)>> sends = {
      [&](RoomClient& c) {
        c.SetPlayerProperties({{"VoiceID", Value(bad)}});
      },
      [&](RoomClient& c) {
        c.SetRoomProperties({{bad, Value(true)}});
      },
      [&](RoomClient& c) { c.SendRpc(5, "SendMessage", RpcTarget::ToOthers, {Value(bad)}); },
      [&](RoomClient& c) {
        c.RaiseEvent(24, Value(Value::Array{Value(bad)}), EventReceivers::All);
      },
  };
  for (size_t i = 0; i < sends.size(); ++i) {
    SCOPED_TRACE(i);
    Peer& x = Enter("x" + std::to_string(i), "r");
    size_t before = a.heard.lines.size();
    sends[i](x.client);
    ASSERT_TRUE(RunUntil([&] { return !x.client.IsConnected(); }));
    EXPECT_EQ(x.client.LastCause(), DisconnectCause::ProtocolError);
    RunFor(0.1);
    std::vector<std::string> after(a.heard.lines.begin() + before, a.heard.lines.end());
    EXPECT_EQ(after,
              std::vector<std::string>{"player left " + std::to_string(i + 2) + " inactive"});
  }
  Peer& y = Connect("y");
  y.client.JoinOrCreateRoom(bad, Options());
  ASSERT_TRUE(RunUntil([&] { return !y.client.IsConnected(); }));
  EXPECT_EQ(y.client.LastCause(), DisconnectCause::ProtocolError);
  EXPECT_EQ(server->Stats().rooms, 1u);
}

// A position or rotation that is not finite is refused wherever the server takes a pose
// in (an instantiation, a view's stream, properties, calls, events); nobody hears it.
TEST_F(Authority, PosesThatAreNotFiniteAreRefused) {
  Peer& a = Enter("a", "r");
  Peer& b = Enter("b", "r");
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  auto avatar =
      b.client.Instantiate("GrannyPlayer", {1, 0, 1}, {}, {}, false, OwnershipMode::Fixed);
  RunFor(0.2);
  std::string view = std::to_string(avatar->viewId);
  size_t before = a.heard.lines.size();
  struct Case {
    std::function<void()> send;
    const char* refused;  // what the sender hears; nothing for a stream
  };
  std::vector<Case> cases = {
      {[&] {
         b.client.Instantiate("Stone", {nan, 0, 0}, {}, {}, false, OwnershipMode::Fixed);
       },
       "failed Instantiate InvalidArgument"},
      {[&] {
         b.client.Instantiate("Stone", {}, {0, 0, 0, inf}, {}, false, OwnershipMode::Fixed);
       },
       "failed Instantiate InvalidArgument"},
      {[&] {
         b.client.Instantiate("Stone", {}, {}, {Value(Vector3(0, -inf, 0))}, false,
                              OwnershipMode::Fixed);
       },
       "failed Instantiate InvalidArgument"},
      {[&] {
         b.client.SendViewSync(avatar->viewId, {Value(1.0), Value(Vector3(nan, 0, 0)),
                                                Value(Quaternion::Identity()), Value(false)});
       },
       nullptr},
      {[&] {
         b.client.SetPlayerProperties({{"Spot", Value(Vector3(inf, 0, 0))}});
       },
       "failed SetProperties InvalidArgument"},
      {[&] {
         b.client.SetRoomProperties(
             {{"Spot", Value(Value::Array{Value(Quaternion(nan, 0, 0, 1))})}});
       },
       "failed SetProperties InvalidArgument"},
      {[&] {
         b.client.SendRpc(avatar->viewId, "RPC_Throw", RpcTarget::ToOthersBuffered,
                          {Value(Vector3(0, 0, nan))});
       },
       "failed SendRpc InvalidArgument"},
      {[&] { b.client.RaiseEvent(24, Value(Vector3(nan, nan, nan)), EventReceivers::Others); },
       "failed RaiseEvent InvalidArgument"},
  };
  for (const auto& k : cases) {
    size_t heard = b.heard.lines.size();
    k.send();
    RunFor(0.2);
    if (k.refused) {
      ASSERT_GT(b.heard.lines.size(), heard);
      EXPECT_EQ(b.heard.lines[heard], k.refused);
    }
  }
  EXPECT_EQ(std::vector<std::string>(a.heard.lines.begin() + before, a.heard.lines.end()),
            std::vector<std::string>{});
  b.client.SendViewSync(avatar->viewId, {Value(Vector3(1, 2, 3))});
  RunFor(0.2);
  EXPECT_EQ(a.heard.With("sync " + view).size(), 1u);
  Peer& c = Enter("c", "r");
  EXPECT_EQ(c.heard.With("object").size(), 1u);
  EXPECT_TRUE(c.heard.With("rpc").empty());
}

// Whatever a peer calls itself, its room or its region, it writes no line of its own
// into the server's log and no control of the operator's terminal.
TEST_F(Authority, PeersCannotForgeLogLines) {
  std::vector<std::string> log;
  config.log = [&](const std::string& line) { log.push_back(line); };
  StartServer();
  const std::string forged = "\n12.000 link 9 welcomed as u0 (operator) in eu\x1b[1A";
  Peer& a = AddPeer("a");
  a.client.SetNickName("a)" + forged);
  a.client.ConnectUsingSettings(now);
  ASSERT_TRUE(RunUntil([&] { return a.client.IsConnected(); }));
  a.client.JoinOrCreateRoom("r" + forged, Options());
  ASSERT_TRUE(RunUntil([&] { return a.client.InRoom(); }));
  auto raw = net.CreateClient("raw");
  LinkId link = raw->Connect("sim://eu");
  RunFor(0.1);
  raw->Send(link, Channel::Reliable,
            Encode(Hello{ProtocolVersion, "egress", "1", "eu\r" + forged, "x", ""}));
  RunFor(0.1);

  for (const auto& line : log) {
    SCOPED_TRACE(line);
    EXPECT_TRUE(std::none_of(line.begin(), line.end(),
                             [](char ch) { return uint8_t(ch) < 0x20 || ch == 0x7f; }));
    EXPECT_NE(line.rfind("12.000", 0), 0u);
  }
  auto said = [&](const std::string& part) {
    return std::any_of(log.begin(), log.end(),
                       [&](const auto& l) { return l.find(part) != std::string::npos; });
  };
  EXPECT_TRUE(said("(a)\\x0A12.000 link 9 welcomed as u0 (operator) in eu\\x1B[1A) in eu"));
  EXPECT_TRUE(said("room r\\x0A12.000"));
  EXPECT_TRUE(said("region 'eu\\x0D\\x0A12.000"));
}

// A background client may ask the server to wait longer before timing it out.
TEST_F(Authority, BackgroundKeepAliveLengthensTheTimeout) {
  config.peerTimeoutMs = 1000;
  StartServer();
  Peer& a = Enter("a", "r");
  Peer& b = Enter("b", "r");
  b.client.SetKeepAliveInBackground(8000);
  b.client.SetInBackground(true);
  RunFor(0.2);
  net.SetCut("b", true);
  RunFor(5);
  EXPECT_FALSE(a.heard.Has("player left 2 inactive"));
  net.SetCut("b", false);
  RunFor(0.5);
  EXPECT_TRUE(b.client.InRoom());
  net.SetCut("b", true);
  ASSERT_TRUE(RunUntil([&] { return a.heard.Has("player left 2 inactive"); }, 12));
}

// A scene view is the level's: a player asks for it the one acting for it (the master
// while the room holds it, else its holder) and never just takes it, and only the master
// destroys it or clears its buffered calls, whoever holds it, so joiners still start.
TEST_F(Authority, SceneViewsMoveOnlyAsTheirControllerDecides) {
  Peer& a = Enter("a", "r");
  Peer& b = Enter("b", "r");
  Peer& c = Enter("c", "r");
  a.client.SendRpc(5, "StartGame", RpcTarget::ToAllBuffered, {});
  RunFor(0.2);
  b.client.RequestOwnership(5);
  RunFor(0.2);
  EXPECT_TRUE(a.heard.Has("ownership requested 5 by 2"));
  EXPECT_FALSE(b.client.IsMine(5));
  EXPECT_EQ(c.client.OwnerOf(5), 0);

  a.client.TransferOwnership(5, 2);
  RunFor(0.2);
  ASSERT_TRUE(b.client.IsMine(5));
  c.client.RequestOwnership(5);
  RunFor(0.2);
  EXPECT_TRUE(b.heard.Has("ownership requested 5 by 3"));
  EXPECT_FALSE(a.heard.Has("ownership requested 5 by 3"));
  EXPECT_EQ(c.client.OwnerOf(5), 2);

  b.client.RemoveBufferedRpcs(5);
  b.client.Destroy(5);
  RunFor(0.2);
  EXPECT_TRUE(b.heard.Has("failed RemoveBufferedRpcs NotAllowed"));
  EXPECT_TRUE(b.heard.Has("failed Destroy NotAllowed"));
  EXPECT_FALSE(c.heard.Has("destroyed 5"));
  Peer& d = Enter("d", "r");
  EXPECT_TRUE(d.heard.Has("rpc 5 StartGame"));
  // The master still may.
  a.client.Destroy(5);
  RunFor(0.2);
  EXPECT_TRUE(d.heard.Has("destroyed 5"));
  // Then the view is gone for every request, a second destroy too.
  a.client.Destroy(5);
  a.client.TransferOwnership(5, 4);
  RunFor(0.2);
  EXPECT_TRUE(a.heard.Has("failed Destroy UnknownView"));
  EXPECT_TRUE(a.heard.Has("failed TransferOwnership UnknownView"));
  EXPECT_EQ(d.heard.With("destroyed 5").size(), 1u);
}

// An empty room is removed after its time-to-live; a new one of that name starts afresh.
TEST_F(Authority, EmptyRoomTimeToLive) {
  RoomOptions o = Options(4, {{"Scene", Value(3)}});
  o.emptyRoomTtlMs = 2000;
  Peer& a = Enter("a", "kept", o);
  a.client.LeaveRoom();
  RunFor(1);
  EXPECT_EQ(server->Stats().rooms, 1u);
  RunFor(1.5);
  EXPECT_EQ(server->Stats().rooms, 0u);
  EXPECT_NE(server->StatusJson().find("\"rooms\":0"), std::string::npos);
}

}  // namespace
}  // namespace egress::roomserver::testing

namespace egress::roomserver::testing {
namespace {

// Identity: a token the server no longer knows is an expired ticket (a recoverable
// cause); a token that is not one of its tokens fails authentication; a link that never
// says Hello is closed.
TEST_F(Authority, IdentityAndHello) {
  config.tokenLifetimeMs = 2000;
  StartServer();
  Peer& a = Enter("a", "r");
  a.client.Disconnect();
  RunFor(3);
  ASSERT_TRUE(a.client.Reconnect(now));
  ASSERT_TRUE(RunUntil([&] { return a.heard.Has("disconnected AuthenticationTicketExpired"); }));
  EXPECT_EQ(static_cast<int>(a.client.LastCause()), 11);

  // Not 32 lowercase hex digits, or the token of no one (all zeros: the server's "none").
  for (const std::string& token : {std::string("not-a-token"), std::string(31, 'a'),
                                   std::string(32, 'A'), std::string(32, '0')}) {
    SCOPED_TRACE(token);
    auto forger = net.CreateClient("forger");  // speaks raw messages, no client on it
    LinkId link = forger->Connect("sim://eu");
    RunFor(0.1);
    forger->Send(link, Channel::Reliable,
                 Encode(Hello{ProtocolVersion, "egress", "1", "eu", "f", token}));
    RunFor(0.1);
    bool refused = false;
    while (auto e = forger->Poll()) {
      Decoded d = Decode(e->data);
      if (auto* bye = std::get_if<room::Disconnect>(&d.message)) {
        refused = bye->cause == DisconnectCause::AuthenticationFailed;
      }
    }
    EXPECT_TRUE(refused);
  }

  auto mute = net.CreateClient("mute");
  mute->Connect("sim://eu");
  RunFor(0.1);
  size_t before = server->Stats().connections;
  RunFor(config.helloTimeoutMs / 1000.0 + 0.5);
  EXPECT_EQ(server->Stats().connections, before - 1);
}

}  // namespace
}  // namespace egress::roomserver::testing
