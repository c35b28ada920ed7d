// The start menu's ways into a room, on an in-process room server.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/GameManager.h"
#include "core/PreferenceKeys.h"
#include "net/ConnectionHandler.h"
#include "net/PropertyHelper.h"
#include "net/RoomKeys.h"
#include "net/tests/GameScenario.h"
#include "platform/room/NetworkView.h"
#include "platform/ui/Text.h"

namespace egress::net::testing {
namespace {

// Level 8's scene is deliberately not in this list, which the refusal tests below depend on.
constexpr const char* BuildList =
    R"({"scenes": ["StartMenu", "Level0", "ElectricalStation", "Poolrooms"]})";
// The loading panel starts inactive. Find returns null for it while it is hidden, which is how the
// tests tell whether it shows.
constexpr const char* StartMenu = R"({"scene": "StartMenu", "objects": [
  {"name": "Menu", "components": [{"type": "ConnectionHandler", "loading": "Menu/Loading",
     "createRoomNameTxt": "Menu/CreateName", "joinRoomNameTxt": "Menu/JoinName"}],
   "children": [{"name": "Loading", "active": false},
                {"name": "CreateName", "components": [{"type": "Text"}]},
                {"name": "JoinName", "components": [{"type": "Text"}]}]}
]})";
// A level with a shared object made once by the master, and a view that hears calls.
constexpr const char* Level = R"({"scene": "%s", "objects": [
  {"name": "Shared", "components": [{"type": "SceneHandler", "objsToInstantiate": ["Crate"]}]},
  {"name": "Readiness", "components": [{"type": "ReadyOnSceneLoaded"}]},
  {"name": "Ear", "components": [{"type": "NetworkView", "viewId": 7}, {"type": "CallCounter"}]}
]})";
// The crate has no fixed view identifier because it is created at run time, while the level's
// "Ear" carries 7 so that a test can look it up.
constexpr const char* Crate = R"({"template": "Crate", "object": {"name": "Crate",
  "components": [{"type": "NetworkView"}]}})";

}  // namespace

// Counts the calls its view hears, and in which scene.
class CallCounter : public Component {
 public:
  std::vector<std::string> heard;

 protected:
  void Awake() override {
    GetComponent<room::NetworkView>()->Accept(*this, "RPC_Ping", [this](const room::RpcContext&) {
      // The scene is noted when the handler runs, not when the call was sent, so a call delivered
      // before the load would show the old level's name.
      heard.push_back(app().scenes().GetActiveScene().name);
    });
  }
};
EGRESS_REGISTER_COMPONENT(CallCounter) {}

namespace {

std::string LevelFile(const char* name) {
  char text[2048];
  // Level is used as the format string, so it may hold no percent sign besides its one %s. Text
  // beyond 2047 characters would be cut off.
  std::snprintf(text, sizeof text, Level, name);
  return text;
}

class Connection : public ::testing::Test {
 protected:
  // Each test starts with a fresh scenario. Assigning a new one destroys the old devices, so
  // references to them must not be kept.
  std::unique_ptr<GameScenario> game = Make({});

  std::unique_ptr<GameScenario> Make(
      const std::function<void(roomserver::ServerConfig&)>& configure) {
    auto g = std::make_unique<GameScenario>(0.0, configure);
    g->Dir().Write("levels/build_list.json", BuildList);
    g->Dir().Write("levels/StartMenu.json", StartMenu);
    // The three levels differ only in their scene name, so the active scene alone tells which one
    // a number led to.
    for (const char* level : {"Level0", "ElectricalStation", "Poolrooms"})
      g->Dir().Write(std::string("levels/") + level + ".json", LevelFile(level));
    g->Dir().Write("levels/templates/Crate.json", Crate);
    return g;
  }
  GameScenario::Device& Player(const std::string& name) {
    GameScenario::Device& d = game->AddDevice(name);
    App::Scope scope(*d.app);
    // The device is left in the start menu and has not pressed anything yet.
    EXPECT_TRUE(d.app->scenes().LoadScene("StartMenu"));
    return d;
  }
  static ConnectionHandler& Menu(GameScenario::Device& d) {
    return *d.app->FindObjectOfType<ConnectionHandler>();
  }
  void Random(GameScenario::Device& d, int level) {
    App::Scope scope(*d.app);
    // Connection, level, then join, as the menu does it. This returns before a room is reached;
    // Playing does the stepping.
    Menu(d).InitConnection(false, d.name);
    Menu(d).SetMap(level);
    Menu(d).JoinRandomRoom();
  }
  static std::string Scene(GameScenario::Device& d) {
    return d.app->scenes().GetActiveScene().name;
  }
  bool Playing(GameScenario::Device& d, const std::string& scene) {
    // Both are asked because the room is joined first and its level is loaded afterwards.
    return game->RunUntil([&] { return d.Room().InRoom() && Scene(d) == scene; }, 10);
  }
  static bool Logged(GameScenario::Device& d, const std::string& line) {
    return d.app->log().Contains(line);
  }
  static int Crates(GameScenario::Device& d) {
    int n = 0;
    for (auto* o : d.app->FindObjectsOfType<room::NetworkView>())
      if (o->gameObject().name() == "Crate") ++n;
    return n;
  }
};

// The indices 7 and -1 lie just outside the enum's range of 0 to 6 and must fall back to the
// service's own pick.
TEST(Regions, IndexZeroLetsTheServicePickAndTheOthersNameTheirRegion) {
  struct Case {
    int index;
    const char* region;
  } cases[] = {{0, ""}, {1, "asia"}, {3, "eu"}, {6, "jp"}, {7, ""}, {-1, ""}};
  for (const auto& c : cases)
    EXPECT_EQ(ConnectionHandler::RegionName(c.index), c.region) << c.index;
}

// The level a number plays and the ranges a new room draws from are the level table's:
// a table that sends 5 to "ElectricalStation" and fixes "EndCode" changes both.
TEST_F(Connection, TheLevelTableSaysWhatANumberPlaysAndWhatARoomDraws) {
  std::string table = egress::testing::SourceFile("levels/levels.json");
  for (auto [from, to] :
       {std::pair<std::string, std::string>{R"({"number": 5, "scene": "Poolrooms"})",
                                            R"({"number": 5, "scene": "ElectricalStation"})"},
        {R"({"key": "EndCode", "min": 100, "max": 998})",
         R"({"key": "EndCode", "min": 555, "max": 555})"}}) {
    size_t at = table.find(from);
    // The entries must match the table file character for character; a reworded table stops here
    // and names the entry that was not found.
    ASSERT_NE(at, std::string::npos) << from;
    table.replace(at, from.size(), to);
  }
  // Written before the device exists, so its App cannot have read the earlier table.
  game->Dir().Write("levels/levels.json", table);
  GameScenario::Device& a = Player("a");
  Random(a, 5);
  ASSERT_TRUE(Playing(a, "ElectricalStation"));
  const room::Properties& p = a.Room().CurrentRoom()->CustomProperties();
  // With the minimum and maximum both 555 the draw has one possible result, so an exact value can
  // be expected.
  EXPECT_EQ(room::GetInt(p, roomkeys::EndCode), 555);
  EXPECT_EQ(room::GetInt(p, roomkeys::Scene), 5);
}

TEST_F(Connection, RandomMatchmakingJoinsOnlyARoomOfTheSameLevel) {
  // Player a opens a room for level 5, b asks for level 2 and has to make its own, and c asks for
  // level 5 and must land with a.
  GameScenario::Device& a = Player("a");
  Random(a, 5);
  ASSERT_TRUE(Playing(a, "Poolrooms"));
  GameScenario::Device& b = Player("b");
  Random(b, 2);
  ASSERT_TRUE(Playing(b, "ElectricalStation"));
  GameScenario::Device& c = Player("c");
  Random(c, 5);
  ASSERT_TRUE(Playing(c, "Poolrooms"));
  EXPECT_NE(b.Room().CurrentRoom()->name, a.Room().CurrentRoom()->name);
  EXPECT_EQ(c.Room().CurrentRoom()->name, a.Room().CurrentRoom()->name);
  // The failed join shows that b did try matchmaking while a's room was open and was turned down
  // for its level.
  EXPECT_TRUE(Logged(b, "Random Room join failed with error code"));
  // The room a player made carries the level, the codes and the exits.
  const room::Properties& p = a.Room().CurrentRoom()->CustomProperties();
  EXPECT_EQ(room::GetInt(p, roomkeys::Scene), 5);
  int office = room::GetInt(p, roomkeys::OfficeCode);
  // The code is drawn at random, so only its range can be checked, with both ends allowed.
  EXPECT_TRUE(office >= 100 && office <= 998) << office;
  int exit1 = room::GetInt(p, roomkeys::ExitLevel1);
  EXPECT_TRUE(exit1 >= 1 && exit1 <= 21) << exit1;
  // A player's place is kept for 120000 ms, which is two minutes.
  EXPECT_EQ(a.Room().CurrentRoom()->options.playerTtlMs, 120000);
  EXPECT_EQ(a.Room().CurrentRoom()->options.maxPlayers, 4);
  EXPECT_TRUE(a.Reported("map5"));
}

TEST_F(Connection, ThePrivateRoomOfAGivenNameIsInvisibleAndABlankNameDoesNothing) {
  GameScenario::Device& a = Player("a");
  {
    App::Scope scope(*a.app);
    Menu(a).InitConnection(false, "a");
    Menu(a).SetMap(9);
    Menu(a).createRoomNameTxt->text = "   ";
    Menu(a).CreatePrivateRoom();
  }
  // Reaching the lobby first shows that the connection works, so having no room two seconds later
  // is due to the blank name and not to a slow start.
  ASSERT_TRUE(game->RunUntil([&] { return a.Room().InLobby(); }, 5));
  game->RunFor(2);
  EXPECT_FALSE(a.Room().InRoom());
  EXPECT_TRUE(a.app->Find("Menu/Loading")) << "the loading panel stays";
  {
    App::Scope scope(*a.app);
    // The second try uses the same connection, without another InitConnection, so the blank name
    // must not have used it up.
    Menu(a).createRoomNameTxt->text = "cellar";
    Menu(a).CreatePrivateRoom();
  }
  ASSERT_TRUE(Playing(a, "Level0"));
  EXPECT_EQ(a.Room().CurrentRoom()->name, "cellar");
  EXPECT_FALSE(a.Room().CurrentRoom()->options.isVisible);
  // GameManager::Instance takes no App, so the scope has to select this device's.
  App::Scope scope(*a.app);
  EXPECT_TRUE(core::GameManager::Instance()->privateRoom);
  EXPECT_TRUE(core::GameManager::Instance()->IsSecretRoom);
}

TEST_F(Connection, TheOfflineRoomNeverCountsDown) {
  GameScenario::Device& solo = Player("solo");
  {
    App::Scope scope(*solo.app);
    // Turned on beforehand, so that the missing property below comes from the offline room and not
    // from a countdown that was off anyway.
    core::GameManager::Instance()->_countDownEnabled = true;
    // The level comes first here because an offline InitConnection starts the game by itself, with
    // no join to follow.
    Menu(solo).SetMap(5);
    Menu(solo).InitConnection(true, "Player");
  }
  ASSERT_TRUE(Playing(solo, "Poolrooms"));
  EXPECT_EQ(solo.Room().CurrentRoom()->name, "Offline");
  EXPECT_TRUE(solo.Room().IsMasterClient());
  EXPECT_EQ(solo.Room().CurrentRoom()->CustomProperties().count(roomkeys::CountDownEnabled), 0u);
  EXPECT_EQ(solo.Room().NickName(), "Player");
}

TEST_F(Connection, AFullServerSendsThePlayerToTheOfflineRoomOfItsLevel) {
  // With a single place on the server, the first player takes it and the second is refused. The
  // scenario is replaced before a device is added.
  game = Make([](roomserver::ServerConfig& c) { c.maxUsers = 1; });
  GameScenario::Device& first = Player("first");
  Random(first, 5);
  ASSERT_TRUE(Playing(first, "Poolrooms"));
  GameScenario::Device& second = Player("second");
  Random(second, 2);
  // Level 2's scene shows that the chosen level survives the switch from online to offline.
  ASSERT_TRUE(Playing(second, "ElectricalStation"));
  EXPECT_EQ(second.Room().CurrentRoom()->name, "Offline");
  EXPECT_TRUE(Logged(second, "max ccu reached"));
  EXPECT_TRUE(second.Reported("max_ccu"));
}

TEST_F(Connection, LevelEightNamesNoSceneAndLeavesThePlayerInTheMenu) {
  GameScenario::Device& a = Player("a");
  Random(a, 8);
  // Three seconds are enough for a level to load if the refusal failed, so the checks below do not
  // pass merely by being early.
  game->RunFor(3);
  EXPECT_EQ(Scene(a), "StartMenu");
  EXPECT_FALSE(a.Room().InRoom());
  EXPECT_TRUE(Logged(a,
                     "Level 8 names the scene '9223372036854775807', which the build list "
                     "does not hold"));
  EXPECT_EQ(a.app->Find("Menu/Loading"), nullptr) << "the loading panel is hidden again";
}

TEST_F(Connection, AfterTheLevelEightRefusalTheNextButtonStillGetsAGame) {
  struct Case {
    bool refusedOffline;
    bool nextOffline;
  } cases[] = {{false, false}, {false, true}, {true, false}, {true, true}};
  // Covers the four pairings of an online or offline refusal with an online or offline second try,
  // since either path could leave something behind that blocks the next.
  for (const Case& c : cases) {
    // A new scenario for each pairing keeps rooms and menu state from carrying over.
    game = Make({});
    SCOPED_TRACE(std::string(c.refusedOffline ? "offline" : "online") + " refusal, then " +
                 (c.nextOffline ? "offline" : "online"));
    GameScenario::Device& a = Player("a");
    auto press = [&](int level, bool offline) {
      App::Scope scope(*a.app);
      // Set before both branches, because the offline one starts at once with the level it finds.
      Menu(a).SetMap(level);
      if (offline) {
        Menu(a).InitConnection(true, "Player");
      } else {
        Menu(a).InitConnection(false, "a");
        Menu(a).JoinRandomRoom();
      }
    };
    press(8, c.refusedOffline);
    // Waiting for the log line makes sure the refusal has happened before the second button is
    // pressed.
    ASSERT_TRUE(game->RunUntil([&] { return Logged(a, "Level 8 names the scene"); }, 5));
    game->RunFor(1);
    ASSERT_EQ(Scene(a), "StartMenu");
    ASSERT_EQ(a.app->Find("Menu/Loading"), nullptr);
    press(5, c.nextOffline);
    ASSERT_TRUE(Playing(a, "Poolrooms"));
    // Comparing two truth values checks both directions: an offline press must end in "Offline"
    // and an online one must not.
    EXPECT_EQ(a.Room().CurrentRoom()->name == "Offline", c.nextOffline);
  }
}

TEST_F(Connection, WithoutNetworkAccessTheOnlineButtonsStartTheOfflineGame) {
  GameScenario::Device& a = Player("a");
  {
    App::Scope scope(*a.app);
    // Player grants access when it adds the device, so it is taken back here, before a button is
    // pressed.
    core::preferences::AccessGranted.Save(a.app->prefs(), false);
  }
  Random(a, 5);
  ASSERT_TRUE(Playing(a, "Poolrooms"));
  EXPECT_EQ(a.Room().CurrentRoom()->name, "Offline");
  EXPECT_TRUE(a.Reported("no_access"));
}

TEST_F(Connection, SharedObjectsComeOnceFromTheMasterAndCallsWaitForTheLoad) {
  GameScenario::Device& a = Player("a");
  Random(a, 5);
  ASSERT_TRUE(Playing(a, "Poolrooms"));
  GameScenario::Device& b = Player("b");
  Random(b, 5);
  ASSERT_TRUE(Playing(b, "Poolrooms"));
  // SceneHandler waits a second before it creates anything. After 1.5 s b's own routine has run as
  // well, so a second crate would have appeared by now.
  game->RunFor(1.5);
  EXPECT_EQ(Crates(a), 1);
  EXPECT_EQ(Crates(b), 1) << "the later peer receives the master's object and makes none";

  // Readiness: b says it is ready; the next level (loaded by the master) holds a's call
  // until b has built it.
  auto ready = [&](GameScenario::Device& d, GameScenario::Device& of) {
    // Looks in d's copy of the room, so ready(a, b) is what a has been told about b, not what b
    // knows of itself.
    const room::Player* p = d.Room().CurrentRoom()->Find(of.Room().LocalPlayer()->actorNumber);
    return p && PlayerExt::IsReady(*p);
  };
  ASSERT_TRUE(game->RunUntil([&] { return ready(a, b); }, 2));
  {
    App::Scope scope(*a.app);
    a.Room().LoadLevel("ElectricalStation");
    // Sent with no step after LoadLevel, while b is still in "Poolrooms". Both levels have a view
    // 7, so a call that was not held back would reach the old scene's counter.
    a.Room().FindView(7)->Rpc("RPC_Ping", room::RpcTarget::ToOthers);
  }
  // Readiness could still be true from the old level, so b's scene is checked too.
  ASSERT_TRUE(game->RunUntil([&] { return Scene(b) == "ElectricalStation" && ready(a, b); }, 5));
  game->RunFor(0.5);
  // Looked up only now, because the counter in the new scene is a different object from the one in
  // the old.
  auto* ear = b.app->FindObjectOfType<CallCounter>();
  ASSERT_NE(ear, nullptr);
  // Exactly one entry with the new scene's name means the call was neither lost, nor repeated, nor
  // run too early.
  EXPECT_THAT(ear->heard, ::testing::ElementsAre("ElectricalStation"));
}

}  // namespace
}  // namespace egress::net::testing
