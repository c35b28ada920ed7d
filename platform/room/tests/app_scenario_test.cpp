// Several devices (Apps) with their room services on one in-process room server,
// stepped together on a virtual clock.
#include <gtest/gtest.h>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/tests/TestSupport.h"
#include "platform/room/NetworkView.h"
#include "platform/room/RoomCounter.h"
#include "platform/room/RoomService.h"
#include "platform/room/SimNetwork.h"
#include "platform/room/Wire.h"
#include "platform/roomserver/RoomServer.h"

namespace egress::room {

// Records the remote calls and stream values its object's view receives, as
// "device:object:method args".
class CallLog : public Component {
 public:
  static inline std::vector<std::string>* journal = nullptr;
  int32_t streamValue = 0;

  void RPC_Test(int32_t number, const std::string& text) {
    Note("RPC_Test " + std::to_string(number) + " " + text);
  }
  void StartGame() { Note("StartGame"); }

 protected:
  void Awake() override {
    NetworkView* view = GetComponent<NetworkView>();
    view->Accept(this, "RPC_Test", &CallLog::RPC_Test);
    view->Accept(this, "StartGame", &CallLog::StartGame);
    view->Observe(*this, [this](ViewStream& s) {
      if (s.IsWriting()) {
        s.Send(Value(streamValue));
      } else {
        streamValue = s.Receive().AsInt();
      }
    });
    Note("Awake view " + std::to_string(view->ViewId()));
  }

 private:
  void Note(const std::string& what) {
    if (journal) journal->push_back(app().name() + ":" + gameObject().name() + ":" + what);
  }
};

EGRESS_REGISTER_COMPONENT(CallLog) {}

// Records the property changes its level hears, one line per callback, as
// "device:Watcher:room KEY VALUE, ..." or "device:Watcher:player N KEY VALUE, ...".
class PropertyWatcher : public RoomCallbackComponent {
 public:
  void OnJoinedRoom() override { Note("joined"); }
  void OnRoomPropertiesChanged(const Properties& changed) override {
    Note("room " + Lines(changed));
  }
  void OnPlayerPropertiesChanged(const Player& p, const Properties& changed) override {
    Note("player " + std::to_string(p.actorNumber) + " " + Lines(changed));
  }

 private:
  static std::string Lines(const Properties& props) {
    std::string out;
    for (const auto& [k, v] : props)
      out += (out.empty() ? "" : ", ") + k + " " + Describe(v);
    return out;
  }
  void Note(const std::string& what) {
    if (CallLog::journal) CallLog::journal->push_back(app().name() + ":Watcher:" + what);
  }
};

EGRESS_REGISTER_COMPONENT(PropertyWatcher) {}

namespace {

using egress::testing::TempDir;
using egress::testing::TestOptions;

constexpr const char* BuildList =
    R"({"scenes": ["StartMenu", "Level0", "Poolrooms", "CaveSystem"]})";
constexpr const char* Level0 = R"({"scene": "Level0", "objects": [
  {"name": "Queue", "components": [{"type": "NetworkView", "viewId": 5}, {"type": "CallLog"}]},
  {"name": "Lever", "components": [{"type": "NetworkView", "viewId": 6, "ownership": "Takeover"}]}
]})";
constexpr const char* Poolrooms = R"({"scene": "Poolrooms", "objects": [
  {"name": "PoolQueue", "components": [{"type": "NetworkView", "viewId": 5}, {"type": "CallLog"}]}
]})";
constexpr const char* CaveSystem = R"({"scene": "CaveSystem", "objects": [
  {"name": "Queue", "components": [{"type": "NetworkView", "viewId": 5}, {"type": "CallLog"}]},
  {"name": "Watcher", "components": [{"type": "PropertyWatcher"}]}
]})";
constexpr const char* Kitty = R"({"template": "Kitty", "object": {"name": "Kitty",
  "components": [{"type": "NetworkView", "ownership": "Takeover"}, {"type": "CallLog"}]}})";

// Collects the room callbacks of one device.
class Heard : public RoomCallbacks {
 public:
  std::vector<std::string> lines;
  void OnConnectedToMaster() override { lines.push_back("connected"); }
  void OnJoinedRoom() override { lines.push_back("joined"); }
  void OnPlayerEntered(const Player& p) override {
    lines.push_back("entered " + std::to_string(p.actorNumber));
  }
  void OnPlayerLeft(const Player& p) override {
    lines.push_back("left " + std::to_string(p.actorNumber));
  }
  void OnMasterClientSwitched(const Player& p) override {
    lines.push_back("master " + std::to_string(p.actorNumber));
  }
  void OnRoomPropertiesChanged(const Properties& c) override {
    for (const auto& [k, v] : c)
      lines.push_back("room " + k + " " + Describe(v));
  }
  void OnOwnershipTransferred(NetworkView& v, int32_t previous) override {
    lines.push_back("owner of " + v.gameObject().name() + " was " + std::to_string(previous));
  }
  void OnOwnershipRequested(NetworkView& v, int32_t requester) override {
    lines.push_back("asked for " + v.gameObject().name() + " by " + std::to_string(requester));
    if (grantRequests) v.TransferOwnership(requester);
  }
  void OnDisconnected(DisconnectCause cause) override {
    lines.push_back(std::string("disconnected ") + DisconnectCauseName(cause));
  }
  bool grantRequests = false;
};

struct Device {
  std::unique_ptr<ClientTransport> transport;  // outlives the App that uses it
  Heard heard;
  std::unique_ptr<App> app;
  RoomService& Room() { return RoomService::Of(*app); }
};

class AppScenario : public ::testing::Test {
 protected:
  TempDir dir;
  SimNetwork net{3};
  std::unique_ptr<Transport> serverSide = net.Listen("sim://eu");
  std::unique_ptr<roomserver::RoomServer> server;
  std::vector<std::unique_ptr<Device>> devices;
  std::vector<std::string> journal;
  double now = 0;

  void SetUp() override {
    dir.Write("levels/build_list.json", BuildList);
    dir.Write("levels/StartMenu.json", R"({"scene": "StartMenu", "objects": []})");
    dir.Write("levels/Level0.json", Level0);
    dir.Write("levels/Poolrooms.json", Poolrooms);
    dir.Write("levels/CaveSystem.json", CaveSystem);
    dir.Write("levels/templates/Kitty.json", Kitty);
    roomserver::ServerConfig config;
    config.seed = 7;
    server = std::make_unique<roomserver::RoomServer>(config, *serverSide);
    CallLog::journal = &journal;
  }
  void TearDown() override {
    devices.clear();
    CallLog::journal = nullptr;
  }

  Device& AddDevice(const std::string& name) {
    auto d = std::make_unique<Device>();
    d->app = std::make_unique<App>(TestOptions(dir, name));
    d->app->scenes().LoadBuildList(dir.path() / "levels/build_list.json");
    d->transport = net.CreateClient(name);
    RoomService& room = d->Room();
    room.UseTransport(d->transport.get());
    room.AddCallbackTarget(d->heard);
    room.SetNickName(name);
    room.SetAppSettings({"egress", "1", "eu", {{"eu", "sim://eu"}}});
    room.SetAutomaticallySyncScene(true);
    devices.push_back(std::move(d));
    return *devices.back();
  }

  void Step(double dt = 1.0 / 60) {
    now += dt;
    net.SetTime(now);
    server->Service(now);
    for (auto& d : devices) {
      if (!d->app->IsPaused()) d->app->Step(dt);  // a device in the background runs no frames
    }
  }
  bool RunUntil(const std::function<bool()>& done, double maxSeconds = 10) {
    for (double end = now + maxSeconds; !done(); Step()) {
      if (now >= end) return false;
    }
    return true;
  }
  void RunFor(double seconds) {
    RunUntil([] { return false; }, seconds);
  }

  Device& Enter(const std::string& name, const std::string& room = "r") {
    Device& d = AddDevice(name);
    EXPECT_TRUE(d.Room().ConnectUsingSettings());
    EXPECT_TRUE(RunUntil([&] { return d.Room().IsConnected(); }));
    RoomOptions o;
    o.maxPlayers = 4;
    o.playerTtlMs = 60000;
    d.Room().JoinOrCreateRoom(room, o);
    EXPECT_TRUE(RunUntil([&] { return d.Room().InRoom(); }));
    return d;
  }

  std::vector<std::string> Of(const std::string& device) const {
    std::vector<std::string> out;
    for (const auto& l : journal) {
      if (l.rfind(device + ":", 0) == 0) out.push_back(l.substr(device.size() + 1));
    }
    return out;
  }
  static std::string SceneOf(Device& d) { return d.app->scenes().GetActiveScene().name; }
};

// A late joiner loads the master's level first, then gets the room's objects and its
// buffered calls in order (not the unbuffered ones), each run by the component that
// accepts it.
TEST_F(AppScenario, LateJoinerFollowsLevelObjectsAndBufferedCalls) {
  Device& a = Enter("a");
  a.Room().LoadLevel("Level0");
  RunFor(0.2);
  ASSERT_EQ(SceneOf(a), "Level0");
  NetworkView* queue = a.Room().FindView(5);
  ASSERT_NE(queue, nullptr);
  GameObject* kitty = a.Room().InstantiateRoomObject("Kitty", {1, 0, 1}, {}, {Value(9)});
  ASSERT_NE(kitty, nullptr);
  NetworkView* kittyView = kitty->GetComponent<NetworkView>();
  EXPECT_EQ(kittyView->ownership, OwnershipMode::Takeover);
  queue->Rpc("StartGame", RpcTarget::ToAllBuffered);
  queue->Rpc("RPC_Test", RpcTarget::ToOthers, {Value(1), Value("live only")});
  kittyView->Rpc("RPC_Test", RpcTarget::ToAllBuffered, {Value(2), Value("kept")});
  RunFor(0.2);
  EXPECT_EQ(Of("a"),
            (std::vector<std::string>{"Queue:Awake view 5",
                                      "Kitty:Awake view " + std::to_string(kittyView->ViewId()),
                                      "Queue:StartGame", "Kitty:RPC_Test 2 kept"}));

  Device& b = Enter("b");
  RunFor(0.3);
  EXPECT_EQ(SceneOf(b), "Level0");
  EXPECT_EQ(Of("b"),
            (std::vector<std::string>{"Queue:Awake view 5",
                                      "Kitty:Awake view " + std::to_string(kittyView->ViewId()),
                                      "Queue:StartGame", "Kitty:RPC_Test 2 kept"}));
  NetworkView* copy = b.Room().FindView(kittyView->ViewId());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->InstantiationData(), (Value::Array{Value(9)}));
  EXPECT_EQ(copy->gameObject().transform().position(), Vector3(1, 0, 1));
  EXPECT_TRUE(kittyView->IsMine());
  EXPECT_FALSE(copy->IsMine());
}

// A joiner's level hears the room's and the players' properties as changes, once the
// level is in place and before the room's buffered calls run; the joined callback came
// first, before the level existed.
TEST_F(AppScenario, JoinerHearsTheRoomsStateAsChangesOnceItsLevelIsUp) {
  Device& a = Enter("a");
  a.Room().LoadLevel("CaveSystem");
  RunFor(0.2);
  a.Room().SetRoomProperties({{"RedKey", Value(true)}, {"Fuse", Value(2)}});
  a.Room().SetPlayerProperties({{"Skin", Value(3)}});
  a.Room().FindView(5)->Rpc("StartGame", RpcTarget::ToAllBuffered);
  RunFor(0.2);
  journal.clear();

  Device& b = Enter("b");
  RunFor(0.3);
  ASSERT_EQ(SceneOf(b), "CaveSystem");
  EXPECT_EQ(Of("b"), (std::vector<std::string>{"Queue:Awake view 5",
                                               "Watcher:room Fuse int 2, RedKey bool true",
                                               "Watcher:player 1 Skin int 3", "Queue:StartGame"}));
  EXPECT_EQ(b.heard.lines, (std::vector<std::string>{"connected", "joined", "room Fuse int 2",
                                                     "room RedKey bool true"}));
  EXPECT_TRUE(Of("a").empty()) << "the peers already in the room hear no replay";
}

// A device that rejoins with its level still up hears, after the joined callback, the
// state the room reached while it was away.
TEST_F(AppScenario, RejoinerHearsWhatChangedWhileItWasAway) {
  Device& a = Enter("a");
  Device& b = Enter("b");
  a.Room().LoadLevel("CaveSystem");
  RunFor(0.3);
  ASSERT_EQ(SceneOf(b), "CaveSystem");
  b.Room().Client().SetTimeoutMs(2000);
  net.SetCut("b", true);
  ASSERT_TRUE(RunUntil([&] { return !b.Room().IsConnected(); }, 5));
  a.Room().SetRoomProperties({{"BlueKey", Value(true)}});
  RunFor(0.2);
  net.SetCut("b", false);
  journal.clear();
  ASSERT_TRUE(b.Room().ReconnectAndRejoin());
  ASSERT_TRUE(RunUntil([&] { return b.Room().InRoom(); }, 5));
  RunFor(0.2);
  EXPECT_EQ(Of("b"),
            (std::vector<std::string>{"Watcher:joined", "Watcher:room BlueKey bool true"}));
}

// The master loads the next level and calls into it at once: the other peer holds the
// call until its copy of the level exists, then runs it there.
TEST_F(AppScenario, CallsDuringALevelLoadWaitForTheLevel) {
  Device& a = Enter("a");
  Device& b = Enter("b");
  a.Room().LoadLevel("Level0");
  RunFor(0.3);
  ASSERT_EQ(SceneOf(b), "Level0");
  journal.clear();
  a.Room().LoadLevel("Poolrooms");  // between frames: a's level is up at once
  a.Room().FindView(5)->Rpc("RPC_Test", RpcTarget::ToOthers, {Value(3), Value("next")});
  RunFor(0.3);
  EXPECT_EQ(SceneOf(b), "Poolrooms");
  EXPECT_EQ(Of("b"),
            (std::vector<std::string>{"PoolQueue:Awake view 5", "PoolQueue:RPC_Test 3 next"}));
}

// The game's own switch: while it is off (a scene being replaced), nothing is handled;
// switched on, everything runs in arrival order.
TEST_F(AppScenario, MessageQueueSwitchHoldsAndReleasesInOrder) {
  Device& a = Enter("a");
  Device& b = Enter("b");
  a.Room().LoadLevel("Level0");
  RunFor(0.3);
  journal.clear();
  b.Room().SetMessageQueueRunning(false);
  NetworkView* queue = a.Room().FindView(5);
  queue->Rpc("RPC_Test", RpcTarget::ToOthers, {Value(1), Value("first")});
  a.Room().SetRoomProperties({{"st", Value(4.5)}});
  queue->Rpc("RPC_Test", RpcTarget::ToOthers, {Value(2), Value("second")});
  RunFor(0.5);
  EXPECT_TRUE(Of("b").empty());
  size_t heard = b.heard.lines.size();
  b.Room().SetMessageQueueRunning(true);
  Step();
  EXPECT_EQ(Of("b"),
            (std::vector<std::string>{"Queue:RPC_Test 1 first", "Queue:RPC_Test 2 second"}));
  EXPECT_EQ(std::vector<std::string>(b.heard.lines.begin() + heard, b.heard.lines.end()),
            (std::vector<std::string>{"room st double 4.5"}));
}

// The master leaves: the next actor becomes master and takes over the room's objects,
// which survive their creator, and the view stream now comes from it.
TEST_F(AppScenario, MasterHandOverKeepsRoomObjects) {
  Device& a = Enter("a");
  Device& b = Enter("b");
  Device& c = Enter("c");
  GameObject* kitty = a.Room().InstantiateRoomObject("Kitty", {}, {});
  int32_t id = kitty->GetComponent<NetworkView>()->ViewId();
  kitty->GetComponent<CallLog>()->streamValue = 41;
  RunFor(0.5);
  EXPECT_EQ(c.Room().FindView(id)->gameObject().GetComponent<CallLog>()->streamValue, 41);
  a.Room().LeaveRoom();
  RunFor(0.3);
  EXPECT_TRUE(b.Room().IsMasterClient());
  EXPECT_EQ(c.heard.lines.back(), "master 2");
  NetworkView* onB = b.Room().FindView(id);
  ASSERT_NE(onB, nullptr);
  EXPECT_TRUE(onB->IsMine());
  onB->gameObject().GetComponent<CallLog>()->streamValue = 42;
  RunFor(0.5);
  EXPECT_EQ(c.Room().FindView(id)->gameObject().GetComponent<CallLog>()->streamValue, 42);
  EXPECT_EQ(a.Room().FindView(id), nullptr);  // the leaver's copy went with its room
  // A player takes the creature over.
  c.Room().FindView(id)->RequestOwnership();
  RunFor(0.3);
  EXPECT_TRUE(c.Room().FindView(id)->IsMine());
  EXPECT_FALSE(onB->IsMine());
  EXPECT_EQ(b.heard.lines.back(), "owner of Kitty was 0");
}

TEST_F(AppScenario, ServerTimeAgreesAcrossDevices) {
  net.SetDefaultConditions({0.05, 0.005, 0});
  Device& a = Enter("a");
  RunFor(1.0);  // the devices' clocks start at different moments
  Device& b = Enter("b");
  RunFor(3);
  EXPECT_NEAR(a.Room().ServerTime(), b.Room().ServerTime(), 0.005);
  EXPECT_NEAR(a.Room().ServerTime(), now, 0.005);
}

// Offline: no socket, the room "Offline" made inside the device, the local client its
// master; networked objects and calls work alike.
TEST_F(AppScenario, OfflineRoom) {
  Device& d = AddDevice("solo");
  d.Room().SetOfflineMode(true);
  EXPECT_TRUE(d.Room().IsConnected());
  EXPECT_EQ(d.heard.lines, std::vector<std::string>{"connected"});
  RoomOptions o;
  o.customProperties = {{"Scene", Value(3)}};
  ASSERT_TRUE(d.Room().JoinOrCreateRoom("Offline", o));
  ASSERT_TRUE(RunUntil([&] { return d.Room().InRoom(); }, 1));
  EXPECT_TRUE(d.Room().IsMasterClient());
  EXPECT_EQ(d.Room().CurrentRoom()->name, "Offline");
  EXPECT_EQ(GetInt(d.Room().CurrentRoom()->CustomProperties(), "Scene"), 3);
  d.Room().LoadLevel("Level0");
  RunFor(0.1);
  GameObject* kitty = d.Room().InstantiateRoomObject("Kitty", {}, {});
  ASSERT_NE(kitty, nullptr);
  kitty->GetComponent<NetworkView>()->Rpc("RPC_Test", RpcTarget::ToAll, {Value(5), Value("now")});
  d.Room().FindView(5)->Rpc("StartGame", RpcTarget::ToAllViaServer);
  EXPECT_EQ(Of("solo").back(), "Kitty:RPC_Test 5 now");  // run at once
  RunFor(0.1);
  EXPECT_EQ(Of("solo").back(), "Queue:StartGame");
  d.Room().SetOfflineMode(false);
  EXPECT_FALSE(d.Room().IsConnected());
}

// Games in a row on one device, each ended by Disconnect as the start menu does: leaving
// offline mode that way lets the next game go online, or offline again, every time.
TEST_F(AppScenario, GamesInARowSwitchBetweenOfflineAndOnline) {
  Device& host = Enter("host");
  const std::vector<std::vector<bool>> runs = {
      {true, false, true}, {true, true}, {false, true, false}};  // true: an offline game
  for (const auto& offlineGames : runs) {
    SCOPED_TRACE(::testing::PrintToString(offlineGames));
    Device& d = AddDevice("d" + std::to_string(devices.size()));
    for (bool offline : offlineGames) {
      if (offline) {
        d.Room().SetOfflineMode(true);
        ASSERT_TRUE(d.Room().JoinOrCreateRoom("Offline", {}));
      } else {
        ASSERT_TRUE(d.Room().ConnectUsingSettings());
        ASSERT_TRUE(RunUntil([&] { return d.Room().IsConnected(); }));
        ASSERT_TRUE(d.Room().JoinOrCreateRoom("r", {}));
      }
      ASSERT_TRUE(RunUntil([&] { return d.Room().InRoom(); }, 2));
      EXPECT_EQ(d.Room().CurrentRoom()->name, offline ? "Offline" : "r");
      EXPECT_EQ(d.Room().IsMasterClient(), offline);  // online, the host is master
      EXPECT_EQ(d.Room().OfflineMode(), offline);
      d.Room().Disconnect();
      EXPECT_FALSE(d.Room().IsConnected());
      EXPECT_FALSE(d.Room().OfflineMode());
      RunFor(0.2);
    }
  }
  EXPECT_TRUE(host.Room().InRoom());
}

// A device that lost its link rejoins within the time-to-live: the level stays loaded,
// its own avatar is kept (not made twice), and what went away meanwhile is removed.
TEST_F(AppScenario, RejoinAfterATimeOut) {
  Device& a = Enter("a");
  Device& b = Enter("b");
  a.Room().LoadLevel("Level0");
  RunFor(0.3);
  GameObject* avatar = b.Room().Instantiate("Kitty", {2, 0, 2}, {});
  int32_t avatarId = avatar->GetComponent<NetworkView>()->ViewId();
  GameObject* pet = a.Room().InstantiateRoomObject("Kitty", {}, {});
  int32_t petId = pet->GetComponent<NetworkView>()->ViewId();
  RunFor(0.3);
  ASSERT_NE(b.Room().FindView(petId), nullptr);

  b.Room().Client().SetTimeoutMs(2000);
  net.SetCut("b", true);
  ASSERT_TRUE(RunUntil([&] { return !b.Room().IsConnected(); }, 5));
  EXPECT_EQ(b.heard.lines.back(), "disconnected ClientTimeout");
  a.Room().Destroy(*pet);
  RunFor(0.2);
  net.SetCut("b", false);
  ASSERT_TRUE(b.Room().ReconnectAndRejoin());
  ASSERT_TRUE(RunUntil([&] { return b.Room().InRoom(); }, 5));
  RunFor(0.2);
  EXPECT_EQ(SceneOf(b), "Level0");
  EXPECT_EQ(b.Room().LocalPlayer()->actorNumber, 2);
  EXPECT_EQ(b.Room().FindView(avatarId), avatar->GetComponent<NetworkView>());
  EXPECT_EQ(b.Room().FindView(petId), nullptr);
  EXPECT_EQ(b.app->FindObjectsOfType<CallLog>().size(), 2u);  // the Queue and its avatar
}

// Hears raised events while it is enabled, like the level registry does.
class EventListener : public RoomCallbackComponent {
 public:
  std::vector<int> codes;
  void OnEventReceived(uint8_t code, const Value&, int32_t) override { codes.push_back(code); }
};

TEST_F(AppScenario, CallbackComponentHearsWhileEnabled) {
  Device& a = Enter("a");
  Device& b = Enter("b");
  auto* listener = b.app->CreateObject("Registry")->AddComponent<EventListener>();
  a.Room().RaiseEvent(15, Value(Value::Array{Value(2), Value("a")}), EventReceivers::Others);
  RunFor(0.2);
  listener->set_enabled(false);
  a.Room().RaiseEvent(24, Value(), EventReceivers::All);
  RunFor(0.2);
  listener->set_enabled(true);
  a.Room().RaiseEvent(25, Value(), EventReceivers::All);
  RunFor(0.2);
  EXPECT_EQ(listener->codes, (std::vector<int>{15, 25}));
}

// A device in the background asked the server to wait longer for it: a pause longer than
// the normal time-out does not cost it its place.
TEST_F(AppScenario, BackgroundKeepsThePlace) {
  Device& a = Enter("a");
  Device& b = Enter("b");
  b.Room().SetKeepAliveInBackground(30000);
  b.app->SetPaused(true);
  RunFor(15);  // the server's own time-out is 10 s
  EXPECT_EQ(std::count(a.heard.lines.begin(), a.heard.lines.end(), "left 2"), 0);
  b.app->SetPaused(false);
  RunFor(0.5);
  EXPECT_TRUE(b.Room().InRoom());
  EXPECT_FALSE(a.Room().CurrentRoom()->Find(2)->isInactive);
}

// A scene view destroyed through the room service is gone for later joiners too; calls
// with missing arguments read zeros; an owner asked for a Request-mode object decides.
TEST_F(AppScenario, SceneViewsArgumentsAndOwnershipRequests) {
  dir.Write("levels/templates/Toy.json", R"({"template": "Toy", "object": {"name": "Toy",
    "components": [{"type": "NetworkView", "ownership": "Request"}, {"type": "CallLog"}]}})");
  Device& a = Enter("a");
  a.Room().LoadLevel("Level0");
  RunFor(0.2);
  Device& b = Enter("b");
  RunFor(0.3);
  journal.clear();
  a.Room().FindView(5)->Rpc("RPC_Test", RpcTarget::ToOthers, {Value(7)});
  RunFor(0.2);
  EXPECT_EQ(Of("b"), std::vector<std::string>{"Queue:RPC_Test 7 "});

  GameObject* toy = a.Room().Instantiate("Toy", {}, {});
  int32_t toyId = toy->GetComponent<NetworkView>()->ViewId();
  RunFor(0.2);
  b.Room().FindView(toyId)->RequestOwnership();
  RunFor(0.2);
  EXPECT_EQ(a.heard.lines.back(), "asked for Toy by 2");
  EXPECT_FALSE(b.Room().FindView(toyId)->IsMine());  // refused by not answering
  a.heard.grantRequests = true;
  b.Room().FindView(toyId)->RequestOwnership();
  RunFor(0.3);
  EXPECT_TRUE(b.Room().FindView(toyId)->IsMine());
  EXPECT_EQ(b.Room().FindView(toyId)->OwnerActorNumber(), 2);

  // A scene view follows its own mode: the Fixed queue never moves, whatever the game
  // would answer; the Takeover lever goes to whoever asks.
  b.Room().FindView(5)->RequestOwnership();
  b.Room().FindView(6)->RequestOwnership();
  RunFor(0.3);
  EXPECT_EQ(std::count(a.heard.lines.begin(), a.heard.lines.end(), "asked for Queue by 2"), 0);
  EXPECT_FALSE(b.Room().FindView(5)->IsMine());
  EXPECT_TRUE(a.Room().FindView(5)->IsMine());
  EXPECT_TRUE(b.Room().FindView(6)->IsMine());
  EXPECT_EQ(a.Room().FindView(6)->OwnerActorNumber(), 2);

  // Holding a scene view is not enough to destroy it: that stays the master's, here too.
  ASSERT_FALSE(b.Room().Destroy(b.Room().FindView(6)->gameObject()));
  EXPECT_NE(b.Room().FindView(6), nullptr);
  ASSERT_TRUE(a.Room().Destroy(a.Room().FindView(5)->gameObject()));
  RunFor(0.2);
  EXPECT_EQ(b.Room().FindView(5), nullptr);
  EXPECT_EQ(b.app->Find("Queue"), nullptr);
  Device& c = Enter("c");
  RunFor(0.3);
  EXPECT_EQ(SceneOf(c), "Level0");
  EXPECT_EQ(c.app->Find("Queue"), nullptr);
  EXPECT_NE(c.Room().FindView(toyId), nullptr);
}

// A pose that is not finite never moves an object, whoever sends it: a host that is no
// room server hands this device two objects with a NaN position and an infinite rotation;
// they come, at the origin.
TEST_F(AppScenario, APoseThatIsNotFiniteIsIgnored) {
  auto fake = net.Listen("sim://fake");
  Device& d = AddDevice("d");
  d.Room().SetAppSettings({"egress", "1", "eu", {{"eu", "sim://fake"}}});
  const float nan = std::numeric_limits<float>::quiet_NaN();
  ObjectInfo first{2001, "Kitty", {nan, 1, 2}, {}, {}, 2, 2, false, OwnershipMode::Takeover};
  ObjectInfo second{2002,
                    "Kitty",
                    {1, 2, 3},
                    {0, 0, 0, std::numeric_limits<float>::infinity()},
                    {},
                    2,
                    2,
                    false,
                    OwnershipMode::Takeover};
  RoomJoined joined;
  joined.name = "r";
  joined.actors = {{1, "d", "u1", {}, false}, {2, "x", "u2", {}, false}};
  joined.localActor = 1;
  joined.masterActor = 2;
  joined.objects = {first};
  ASSERT_TRUE(d.Room().ConnectUsingSettings());
  bool asked = false;
  auto serve = [&] {
    while (auto e = fake->Poll()) {
      if (e->kind != TransportEvent::Kind::Received) continue;
      Decoded m = Decode(e->data);
      if (std::get_if<Hello>(&m.message))
        fake->Send(e->link, Channel::Reliable, Encode(Welcome{"t", "u1", "eu", now, 10000}));
      if (std::get_if<JoinOrCreateRoom>(&m.message)) {
        fake->Send(e->link, Channel::Reliable, Encode(joined));
        fake->Send(e->link, Channel::Reliable, Encode(ObjectInstantiated{second}));
      }
    }
    if (!asked && d.Room().IsConnected()) asked = d.Room().JoinOrCreateRoom("r", {});
    return d.Room().FindView(2002) != nullptr;
  };
  ASSERT_TRUE(RunUntil(serve, 3));
  for (int32_t id : {2001, 2002}) {
    SCOPED_TRACE(id);
    NetworkView* view = d.Room().FindView(id);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->transform().position(), Vector3::Zero()) << view->transform().position();
    EXPECT_EQ(view->transform().rotation(), Quaternion::Identity());
  }
}

// A host that answers with what no room server sends: the device ends the connection with
// ProtocolError, and its log names the message.
TEST_F(AppScenario, AMessageNoServerSendsIsNamedInTheLog) {
  auto fake = net.Listen("sim://fake");
  Device& d = AddDevice("d");
  d.Room().SetAppSettings({"egress", "1", "eu", {{"eu", "sim://fake"}}});
  d.app->log().StartCapture();
  ASSERT_TRUE(d.Room().ConnectUsingSettings());
  auto serve = [&] {
    while (auto e = fake->Poll()) {
      if (e->kind == TransportEvent::Kind::Received)
        fake->Send(e->link, Channel::Reliable, Bytes{0x91, 0xcc, 0xc8});  // id 200
    }
    return d.Room().State() == ClientState::Disconnected;
  };
  ASSERT_TRUE(RunUntil(serve, 3));
  EXPECT_EQ(d.Room().Client().LastCause(), DisconnectCause::ProtocolError);
  EXPECT_TRUE(
      d.app->log().Contains("room client: the connection to sim://fake ends: "
                            "ProtocolError: malformed message: unknown message id 200"));
}

// Writes that ask for their answer get it: taken (after the writer's own copy holds the
// value), refused with the reason, or lost with the connection.
TEST_F(AppScenario, PropertyWritesAnswerTheirWriter) {
  Device& a = Enter("a");
  Device& b = Enter("b");
  a.Room().SetRoomProperties({{"Fuse", Value(2)}});
  RunFor(0.2);
  using Outcome = PropertyWriteResult::Outcome;
  constexpr bool Player = true, Room = false;
  struct Case {
    const char* what;
    bool player;
    Properties props, expected;
    Outcome outcome;
  };
  const Value none;
  const Case cases[] = {
      {"expects the current value", Room, {{"Fuse", Value(3)}}, {{"Fuse", 2}}, Outcome::Applied},
      {"expects a stale value", Room, {{"Fuse", Value(9)}}, {{"Fuse", 2}}, Outcome::Refused},
      {"expects an absent key", Room, {{"Toy", Value(1)}}, {{"Toy", none}}, Outcome::Applied},
      {"expects absent, finds it", Room, {{"Toy", Value(5)}}, {{"Toy", none}}, Outcome::Refused},
      {"a player's own, stale", Player, {{"Skin", Value(2)}}, {{"Skin", 1}}, Outcome::Refused},
      {"no expected value", Player, {{"Skin", Value(4)}}, {}, Outcome::Applied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<PropertyWriteResult> answers;
    Properties seenAtAnswer;
    auto done = [&](const PropertyWriteResult& r) {
      answers.push_back(r);
      seenAtAnswer = c.player ? b.Room().LocalPlayer()->properties
                              : b.Room().CurrentRoom()->CustomProperties();
    };
    ASSERT_TRUE(c.player ? b.Room().SetPlayerProperties(c.props, c.expected, done)
                         : b.Room().SetRoomProperties(c.props, c.expected, done));
    RunFor(0.2);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].outcome, c.outcome);
    EXPECT_EQ(answers[0].code,
              c.outcome == Outcome::Refused ? ErrorCode::ExpectedValueMismatch : ErrorCode::Ok)
        << answers[0].message;
    for (const auto& [key, value] : c.props) {
      EXPECT_EQ(GetValue(seenAtAnswer, key) == value, c.outcome == Outcome::Applied) << key;
    }
  }
  EXPECT_EQ(GetInt(a.Room().CurrentRoom()->CustomProperties(), "Fuse"), 3);

  // In flight when the link goes: lost, once, when the client gives the connection up.
  std::vector<PropertyWriteResult> answers;
  b.Room().Client().SetTimeoutMs(2000);
  net.SetCut("b", true);
  ASSERT_TRUE(
      b.Room().SetRoomProperties({{"Fuse", Value(4)}}, {{"Fuse", Value(3)}},
                                 [&](const PropertyWriteResult& r) { answers.push_back(r); }));
  ASSERT_TRUE(RunUntil([&] { return !b.Room().IsConnected(); }, 5));
  RunFor(0.2);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].outcome, Outcome::Lost);
  EXPECT_FALSE(b.Room().SetRoomProperties({{"Fuse", Value(5)}}, {}, [&](const auto& r) {
    answers.push_back(r);
  })) << "not in a room: not sent, never answered";
  RunFor(0.2);
  EXPECT_EQ(answers.size(), 1u);
}

class CounterOwner : public Component {};

// Peers that count at the same moment lose no step: each write that came second is
// refused and tried again on the newer value.
TEST_F(AppScenario, CountersTakeEveryStepOfPeersCountingAtOnce) {
  std::vector<Device*> peers = {&Enter("a"), &Enter("b"), &Enter("c")};
  std::vector<IncrementResult> results;
  for (int round = 0; round < 2; ++round) {
    for (Device* d : peers) {
      auto* owner = d->app->CreateObject("Button")->AddComponent<CounterOwner>();
      ASSERT_TRUE(IncrementRoomProperty(*owner, "ButtonClick", 1,
                                        [&](const IncrementResult& r) { results.push_back(r); }));
    }
  }
  RunFor(1);
  for (Device* d : peers)
    EXPECT_EQ(GetInt(d->Room().CurrentRoom()->CustomProperties(), "ButtonClick"), 6);
  std::vector<int32_t> values;
  for (const auto& r : results) {
    EXPECT_TRUE(r.applied);
    values.push_back(r.value);
  }
  std::sort(values.begin(), values.end());
  EXPECT_EQ(values, (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
}

// A counter gives up when its writes keep coming second, or when the room's value would
// leave the int range, and says nothing to an owner that is gone.
TEST_F(AppScenario, CountersGiveUpAndOutliveNoOwner) {
  Device& a = Enter("a");
  Device& b = Enter("b");
  auto* onA = a.app->CreateObject("Fuse")->AddComponent<CounterOwner>();
  auto* onB = b.app->CreateObject("Fuse")->AddComponent<CounterOwner>();
  std::vector<std::string> heard;
  auto note = [&](const char* who) {
    return [&heard, who](const IncrementResult& r) {
      heard.push_back(std::string(who) + (r.applied ? " took " : " gave up at ") +
                      std::to_string(r.value));
    };
  };
  ASSERT_TRUE(IncrementRoomProperty(*onA, "Fuse", 1, note("a"), 1));
  ASSERT_TRUE(IncrementRoomProperty(*onB, "Fuse", 1, note("b"), 1));
  RunFor(0.5);
  EXPECT_EQ(heard, (std::vector<std::string>{"a took 1", "b gave up at 1"}));

  heard.clear();
  ASSERT_TRUE(IncrementRoomProperty(*onB, "Fuse", 1, note("b")));
  b.app->Destroy(&onB->gameObject());
  RunFor(0.5);
  EXPECT_TRUE(heard.empty());
  EXPECT_EQ(GetInt(a.Room().CurrentRoom()->CustomProperties(), "Fuse"), 2);

  a.Room().SetRoomProperties({{"Fuse", Value(INT32_MAX)}});
  RunFor(0.2);
  a.app->log().StartCapture();
  EXPECT_FALSE(IncrementRoomProperty(*onA, "Fuse", 1, note("a")));
  EXPECT_TRUE(a.app->log().Contains("room property Fuse not counted"));
}

// One thing counted by two peers at once counts once; two things counted at once count
// twice. The claim decides between the first two, the counter's retry lets both others in.
TEST_F(AppScenario, ClaimedStepsCountOncePerClaim) {
  Device& a = Enter("a");
  Device& b = Enter("b");
  auto* onA = a.app->CreateObject("Fuse")->AddComponent<CounterOwner>();
  auto* onB = b.app->CreateObject("Fuse")->AddComponent<CounterOwner>();
  std::vector<std::string> heard;
  auto note = [&](const char* who) {
    return [&heard, who](const IncrementResult& r) {
      heard.push_back(std::string(who) + (r.applied ? " took " : " lost at ") +
                      std::to_string(r.value));
    };
  };
  ASSERT_TRUE(ClaimAndIncrementRoomProperty(*onA, "Taken/7", "Fuse", 1, note("a")));
  ASSERT_TRUE(ClaimAndIncrementRoomProperty(*onB, "Taken/7", "Fuse", 1, note("b")));
  RunFor(0.5);
  EXPECT_EQ(heard, (std::vector<std::string>{"a took 1", "b lost at 1"}));
  for (Device* d : {&a, &b}) {
    EXPECT_EQ(GetInt(d->Room().CurrentRoom()->CustomProperties(), "Fuse"), 1);
    EXPECT_TRUE(GetBool(d->Room().CurrentRoom()->CustomProperties(), "Taken/7"));
  }

  heard.clear();
  ASSERT_TRUE(ClaimAndIncrementRoomProperty(*onA, "Taken/8", "Fuse", 1, note("a")));
  ASSERT_TRUE(ClaimAndIncrementRoomProperty(*onB, "Taken/9", "Fuse", 1, note("b")));
  RunFor(0.5);
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_NE(heard[0].find(" took "), std::string::npos) << heard[0];
  EXPECT_NE(heard[1].find(" took "), std::string::npos) << heard[1];
  EXPECT_EQ(GetInt(b.Room().CurrentRoom()->CustomProperties(), "Fuse"), 3);

  b.app->log().StartCapture();
  EXPECT_FALSE(ClaimAndIncrementRoomProperty(*onB, "Taken/7", "Fuse", 1, note("b")))
      << "a claim held already sends nothing";
  EXPECT_TRUE(b.app->log().Contains("room property Fuse not counted: already claimed"));
}

// What a device sees of its room: the last room's players, itself, its master, and for
// each view whether it is this device's.
std::string Picture(Device& d, const std::vector<int32_t>& views) {
  const RoomInfo* last = d.Room().LastRoom();
  std::string out = "no room";
  if (last) {
    out = "players " + std::to_string(last->PlayerCount()) + ", master " +
          std::to_string(last->masterClient);
    for (const auto& [n, p] : last->players)
      if (p.isLocal) out += ", me " + std::to_string(n);
  }
  out += ", mine";
  for (int32_t id : views)
    out += d.Room().FindView(id)->IsMine() ? " 1" : " 0";
  return out;
}

// Records what its device sees of the room when the connection ends.
class DropWitness : public RoomCallbacks {
 public:
  Device* device = nullptr;
  std::vector<int32_t> views;
  std::string seen;
  void OnDisconnected(DisconnectCause) override {
    seen = Picture(*device, views) + (device->Room().CurrentRoom() ? ", in a room" : "");
  }
};

// A device whose link drops keeps its last room readable, from OnDisconnected on until it
// decides: the players, the master, and which views are its own (its avatar, and the room's
// objects only if it was the master); a rejoin brings the room as it is now, and
// Disconnect ends the last room.
TEST_F(AppScenario, ADroppedDeviceKeepsItsLastRoomUntilItDecides) {
  struct Case {
    size_t dropped;
    std::string inOnDisconnected, afterRejoin;
  };
  // views: a's pet (a room object), the avatars of a, b and c.
  const Case cases[] = {
      {0, "players 3, master 1, me 1, mine 1 1 0 0", "players 3, master 2, me 1, mine 0 1 0 0"},
      {1, "players 3, master 1, me 2, mine 0 0 1 0", "players 3, master 1, me 2, mine 0 0 1 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dropped);
    devices.clear();
    std::vector<Device*> peers = {&Enter("a"), &Enter("b"), &Enter("c")};
    peers[0]->Room().LoadLevel("Level0");
    RunFor(0.3);
    std::vector<int32_t> views = {peers[0]
                                      ->Room()
                                      .InstantiateRoomObject("Kitty", {}, {})
                                      ->GetComponent<NetworkView>()
                                      ->ViewId()};
    for (Device* d : peers)
      views.push_back(
          d->Room().Instantiate("Kitty", {}, {})->GetComponent<NetworkView>()->ViewId());
    RunFor(0.3);
    Device& d = *peers[c.dropped];
    DropWitness witness;
    witness.device = &d;
    witness.views = views;
    d.Room().AddCallbackTarget(witness);

    d.Room().Client().SetTimeoutMs(2000);
    net.SetCut(d.app->name(), true);
    ASSERT_TRUE(RunUntil([&] { return !d.Room().IsConnected(); }, 5));
    EXPECT_EQ(witness.seen, c.inOnDisconnected);
    RunFor(12);  // the room, too, has given the device up: a master dropped is replaced
    EXPECT_EQ(Picture(d, views), c.inOnDisconnected) << "kept until the device decides";

    net.SetCut(d.app->name(), false);
    ASSERT_TRUE(d.Room().ReconnectAndRejoin());
    ASSERT_TRUE(RunUntil([&] { return d.Room().InRoom(); }, 5));
    RunFor(0.2);
    EXPECT_EQ(Picture(d, views), c.afterRejoin);
    d.Room().RemoveCallbackTarget(witness);
  }
}

// Giving the room up ends it: Disconnect, even after the drop, or ForgetLastRoom.
TEST_F(AppScenario, ALastRoomEndsWhenTheDeviceGivesItUp) {
  Device& a = Enter("a");
  Enter("b");
  a.Room().LoadLevel("Level0");
  RunFor(0.3);
  const std::vector<int32_t> queue = {5};
  for (bool disconnect : {true, false}) {
    SCOPED_TRACE(disconnect ? "Disconnect" : "ForgetLastRoom");
    a.Room().Client().SetTimeoutMs(2000);
    net.SetCut("a", true);
    ASSERT_TRUE(RunUntil([&] { return !a.Room().IsConnected(); }, 5));
    net.SetCut("a", false);
    EXPECT_NE(a.Room().LastRoom(), nullptr);
    if (disconnect)
      a.Room().Disconnect();
    else
      a.Room().ForgetLastRoom();
    EXPECT_EQ(a.Room().LastRoom(), nullptr);
    EXPECT_EQ(Picture(a, queue), "no room, mine 1") << "outside any room, every view is mine";
    ASSERT_TRUE(a.Room().ConnectUsingSettings());
    ASSERT_TRUE(RunUntil([&] { return a.Room().IsConnected(); }));
    ASSERT_TRUE(a.Room().JoinRoom("r"));
    ASSERT_TRUE(RunUntil([&] { return a.Room().InRoom(); }));
  }
}

}  // namespace
}  // namespace egress::room
