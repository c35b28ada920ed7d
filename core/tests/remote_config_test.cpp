// The tunables fetched from a real configuration server on 127.0.0.1.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "core/GameManager.h"
#include "core/PreferenceKeys.h"
#include "core/RemoteConfigInitializer.h"
#include "core/Tunables.h"
#include "core/VersionCodeListener.h"
#include "net/ConnectionHandler.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/tests/TestSupport.h"
#include "platform/remoteconfig/ConfigServer.h"
#include "platform/remoteconfig/RemoteConfig.h"
#include "platform/remoteconfig/tests/ConfigTestSupport.h"
#include "platform/services/PlatformServices.h"

namespace egress::core {

// Stands for the start menu's update prompt.
class UpdatePrompt : public Component, public VersionCodeListener {
 public:
  // Keeps each call and not just the latest, so a test can tell one notification from two.
  std::vector<float> codes;
  void OnRemoteVersionCode(float code) override { codes.push_back(code); }
};
// Registered under its class name so that the scene text below can create it by "type"; it has no
// fields for a scene to set.
EGRESS_REGISTER_COMPONENT(UpdatePrompt) {}

namespace {

using remoteconfig::testing::RawServer;
using remoteconfig::testing::StepUntil;
using testing::TempDir;
using testing::TestOptions;

constexpr const char* BuildList = R"({"scenes": ["StartMenu"]})";
// The scene holds no GameManager: Open creates it through Instance before loading, and the
// initializer finds it there.
constexpr const char* StartMenu = R"({"scene": "StartMenu", "objects": [
  {"name": "Config", "components": [{"type": "RemoteConfigInitializer"}]},
  {"name": "Menu", "components": [{"type": "ConnectionHandler"}, {"type": "UpdatePrompt"}]}
]})";

class RemoteTunables : public ::testing::Test {
 protected:
  TempDir dir;
  // One server lasts through a test unless Serve replaces it, and each Run talks to it over a real
  // connection.
  std::unique_ptr<remoteconfig::ConfigServer> server;
  std::filesystem::path document;

  void SetUp() override {
    dir.Write("levels/build_list.json", BuildList);
    dir.Write("levels/StartMenu.json", StartMenu);
    Serve(R"({"values": {"MaxPlayers": 6, "PlayerSpeedMultiplier": 3.5, "IsAccessible": true,
                          "AndroidVersionCode": 1.8}})");
  }
  // Without a rate limit a running server is left alone and only its file is rewritten, so its
  // address and request count carry on. With a limit the server is replaced, and its address must
  // be read again. A later call without a limit keeps the limit already in force.
  void Serve(const std::string& text, int rateLimit = 0) {
    document = dir.Write("config.json", text);
    if (server && rateLimit == 0) return;  // the server re-reads the file
    server.reset();
    remoteconfig::ConfigServerOptions options;
    options.file = document.string();
    // Port 0 lets the system pick a free one, so tests running side by side do not collide;
    // Address() tells which it was.
    options.port = 0;
    options.rateLimit = rateLimit;
    std::string error;
    server = remoteconfig::ConfigServer::Start(options, error);
    // In a helper this leaves only Serve, not the test that called it.
    ASSERT_TRUE(server) << error;
  }

  // One run of the application: a device that opens the start menu and waits for the
  // configuration sequence to end (a few seconds of real time at most).
  struct Run {
    // Owns everything the two plain pointers lead to, so prompt and gm are valid only while this
    // App lives.
    std::unique_ptr<App> app;
    RecordingRatingPrompt* prompt = nullptr;
    GameManager* gm = nullptr;
  };
  // Returns after the sequence has ended, whether it succeeded or not; tests that must step in
  // halfway use Open and Settle themselves.
  Run Start(const std::string& name = "phone") {
    Run run = Open(name, server->Address());
    Settle(run);
    return run;
  }
  // The device with the start menu loaded and its first frame not yet run; its preference
  // store is the one every run shares unless a store of its own is named.
  Run Open(const std::string& name, const std::string& address, const std::string& store = {}) {
    Run run;
    AppOptions options = TestOptions(dir, name);
    if (!store.empty()) options.dataDirectory = dir.path() / store;
    run.app = std::make_unique<App>(options);
    // The App lives on the heap, so this reference and the pointers in run stay good when run is
    // returned. The scope below ends on return, which is why tests that use the current device
    // open their own.
    App& app = *run.app;
    App::Scope scope(app);
    app.log().StartCapture();
    auto prompt = std::make_unique<RecordingRatingPrompt>();
    // The pointer is taken before the prompt is moved into the services, which own it from then
    // on.
    run.prompt = prompt.get();
    app.Service<PlatformServices>().Use(std::move(prompt));
    // The address must be set before the scene is loaded, since the scene's initializer starts the
    // fetch.
    app.Service<remoteconfig::RemoteConfig>().SetAddress(address);
    run.gm = GameManager::Instance();
    EXPECT_TRUE(app.scenes().LoadScene("StartMenu"));
    return run;
  }
  // A new rating request marks the end of the sequence, after a failed fetch as well as a good
  // one. Comparing with the count on entry lets it wait for a second visit of the menu too. If
  // five seconds pass it simply returns, and the checks of the test then fail.
  static void Settle(Run& run) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int before = run.prompt->requests;
    while (run.prompt->requests == before && std::chrono::steady_clock::now() < until) {
      run.app->Step(0.016);
      // The server answers in real time while frames cost almost none, so the pause keeps the loop
      // from spinning through thousands of frames.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    for (int i = 0; i < 5; ++i)
      run.app->Step(0.016);  // activation's continuation
  }
};

TEST_F(RemoteTunables, ServerValuesReplaceTheBuiltInOnesAndShapeRoomsMadeAfterwards) {
  Run run = Start();
  App::Scope scope(*run.app);
  auto* menu = run.app->FindObjectOfType<net::ConnectionHandler>();
  EXPECT_TRUE(run.gm->IsRemoteConfigInitialized);
  EXPECT_EQ(run.gm->MaxPlayers(), 6);
  EXPECT_FLOAT_EQ(run.gm->PlayerSpeed(), 3.5f);
  EXPECT_EQ(run.gm->CountDownTime(), 30) << "a key the server lacks keeps its built-in value";
  // The options are built from GameManager's values at this moment, so a room made after the fetch
  // gets 6 players and speed 3.5, not the built-in 4.
  room::RoomOptions options = menu->GetRoomOptions();
  EXPECT_EQ(options.maxPlayers, 6);
  EXPECT_FLOAT_EQ(room::GetFloat(options.customProperties, "PlayerSpeed"), 3.5f);
  EXPECT_EQ(run.prompt->requests, 1);
  EXPECT_THAT(run.app->FindObjectOfType<UpdatePrompt>()->codes, ::testing::ElementsAre(1.8f))
      << "the start menu hears the newest version code";
  for (const char* line :
       {"RemoteConfig configured and ready!", "Fetching data...", "Fetch completed successfully!",
        "Remote data loaded and ready (last fetch time "})
    EXPECT_TRUE(run.app->log().Contains(line)) << line;
}

TEST_F(RemoteTunables, OnlineAccessGrantedOnceStaysGranted) {
  {
    // The inner block ends the first run before the second starts. Both use the same preference
    // store although their device names differ, so the grant saved by the first is there for the
    // second.
    Run first = Start("first");
    EXPECT_TRUE(preferences::AccessGranted.Load(first.app->prefs()));
  }
  Serve(R"({"values": {"IsAccessible": false}})");
  Run second = Start("second");
  EXPECT_TRUE(second.gm->IsRemoteConfigInitialized);
  // The fetched switch does turn the field off; only the saved grant outlives it.
  EXPECT_FALSE(second.gm->_isAccessible);
  EXPECT_TRUE(preferences::AccessGranted.Load(second.app->prefs()));
}

TEST_F(RemoteTunables, AThrottledFetchAppliesNothingSaysUntilWhenAndStillAsksForTheRating) {
  // The limit replaces the server from SetUp with one that answers a single fetch a minute, and
  // the first device takes it.
  Serve(R"({"values": {"MaxPlayers": 6}})", 1);
  { Run first = Start("first"); }  // uses up the one fetch a minute
  Run second = Start("second");
  EXPECT_FALSE(second.gm->IsRemoteConfigInitialized);
  EXPECT_EQ(second.gm->MaxPlayers(), 4);
  // Only the start of the printed time is compared, as the rest depends on when the test runs.
  EXPECT_TRUE(second.app->log().Contains("Fetch throttled until 20"));
  EXPECT_EQ(second.prompt->requests, 1);
}

TEST_F(RemoteTunables, AMalformedDocumentLeavesTheBuiltInValues) {
  // Both closing braces are missing. MaxPlayers could be read up to there, but nothing of a broken
  // document is applied.
  Serve(R"({"values": {"MaxPlayers": 6, "IsAccessible": true)");
  Run run = Start();
  EXPECT_FALSE(run.gm->IsRemoteConfigInitialized);
  EXPECT_EQ(run.gm->MaxPlayers(), 4);
  EXPECT_TRUE(run.app->log().Contains("Fetch failed for unknown reason"));
  EXPECT_EQ(run.prompt->requests, 1);
}

// One mistyped key keeps its built-in value; the others, the access switch among them,
// are applied.
TEST_F(RemoteTunables, AValueOfTheWrongKindFallsBackToItsBuiltInValueAlone) {
  // A text and a switch stand where numbers belong, and a number where a switch belongs. The whole
  // number 7 is no mistake for a float field.
  Serve(R"({"values": {"MaxPlayers": "six", "CountDownTime": true, "EnemySpeed": 7,
                       "SpawnExtraKeys": 0, "IsAccessible": true}})");
  Run run = Start();
  EXPECT_TRUE(run.gm->IsRemoteConfigInitialized);
  EXPECT_EQ(run.gm->MaxPlayers(), 4);
  EXPECT_EQ(run.gm->CountDownTime(), 30);
  // The served 0 is not read as false: the built-in true stays.
  EXPECT_TRUE(run.gm->SpawnExtraKeys());
  EXPECT_FLOAT_EQ(run.gm->EnemySpeed(), 7.0f);
  EXPECT_TRUE(preferences::AccessGranted.Load(run.app->prefs()));
  for (const char* key : {"MaxPlayers", "CountDownTime", "SpawnExtraKeys"})
    EXPECT_TRUE(run.app->log().Contains("key \"" + std::string(key) + "\" holds")) << key;
}

struct RangeCase {
  const char* key;
  const char* served;  // as the document writes it
  // Compared as a float, whichever type the field has.
  double applied;
  const char* logged;  // the clamp's line, or null when the value is within range
};

// A server value outside what the game can play with is clamped into it, and said so.
TEST_F(RemoteTunables, RemoteValuesAreHeldToWhatTheGameCanPlayWith) {
  // 4294967302 is 2 to the power of 32 plus 6. Cut to 32 bits first it would become 6 and pass as
  // valid, so the clamp must come before the narrowing, which gives 32. 6.9 lies in range and just
  // loses its fraction, so nothing is logged. The version code has no range and keeps -1.5.
  const RangeCase rows[] = {
      {"MaxPlayers", "40", 32, "\"MaxPlayers\" 40 is outside 1 to 32: 32 is used"},
      {"MaxPlayers", "-1", 1, "\"MaxPlayers\" -1 is outside 1 to 32: 1 is used"},
      {"MaxPlayers", "0", 1, "\"MaxPlayers\" 0 is outside"},
      {"MaxPlayers", "4294967302", 32, "\"MaxPlayers\" 4294967302 is outside"},  // not 6
      {"MaxPlayers", "6.9", 6, nullptr},
      {"MaxPlayers", "32", 32, nullptr},
      {"CountDownTime", "-5", 0, "\"CountDownTime\" -5 is outside 0 to 3600: 0 is used"},
      {"CountDownTime", "0", 0, nullptr},
      {"CountDownTime", "86400", 3600, "\"CountDownTime\" 86400 is outside"},
      {"PlayerSpeedMultiplier", "0", 0.1f, "\"PlayerSpeedMultiplier\" 0 is outside 0.1 to 100"},
      {"PlayerSpeedMultiplier", "-3.5", 0.1f, "\"PlayerSpeedMultiplier\" -3.5 is outside"},
      {"BacteriaEnemyAISpeed", "-1", 0, "\"BacteriaEnemyAISpeed\" -1 is outside 0 to 100"},
      {"EnemySpeed", "1e6", 100, "\"EnemySpeed\" 1e+06 is outside 0 to 100: 100 is used"},
      {"NoOfStonesToReward", "-2", 0, "\"NoOfStonesToReward\" -2 is outside 0 to 10000"},
      {"NoOfStonesToReward", "3", 3, nullptr},
      {"AndroidVersionCode", "-1.5", -1.5, nullptr},
  };
  for (const RangeCase& row : rows) {
    SCOPED_TRACE(std::string(row.key) + " " + row.served);
    // The document holds this one key, for example {"values": {"MaxPlayers": 40}}, so no other key
    // can cause a clamp line.
    Serve(std::string(R"({"values": {")") + row.key + "\": " + row.served + "}}");
    Run run = Start(row.key);
    ASSERT_TRUE(run.gm->IsRemoteConfigInitialized);
    // The table itself says which field the key fills, so the check follows the same member
    // pointer whether it is a float, an int or a bool.
    std::visit(
        [&](auto field) { EXPECT_FLOAT_EQ(static_cast<float>(run.gm->*field), row.applied); },
        FindTunable(row.key)->field);
    if (row.logged)
      EXPECT_TRUE(run.app->log().Contains(row.logged));
    else
      EXPECT_FALSE(run.app->log().Contains("is outside"));
  }
}

TEST_F(RemoteTunables, ASecondVisitOfTheStartMenuDoesNotFetchAgain) {
  Run run = Start();
  // Read after the first visit has settled, so any increase belongs to the second.
  uint64_t requests = server->RequestCount();
  ASSERT_TRUE(run.app->scenes().LoadScene("StartMenu"));
  for (int i = 0; i < 60; ++i)
    run.app->Step(0.016);
  EXPECT_EQ(server->RequestCount(), requests);
  EXPECT_EQ(run.prompt->requests, 1);
}

// The start menu goes (the offline start loads a level 2 s after the button) while the
// service still works for it; what the service answers then finds the menu gone.
TEST_F(RemoteTunables, AStartMenuGoneWhileTheServiceWorksIsLeftAloneAndTheNextVisitApplies) {
  dir.Write("levels/build_list.json", R"({"scenes": ["StartMenu", "Elsewhere"]})");
  dir.Write("levels/Elsewhere.json", R"({"scene": "Elsewhere", "objects": []})");
  // A point in the sequence at which the menu is taken away, recognised by the log line that the
  // step before it leaves behind.
  struct Moment {
    const char* name;
    std::function<bool(App&)> reached;
    int fetchesAsked;  // by the menu before it went
  };
  const Moment moments[] = {
      {"registering the defaults", [](App&) { return true; }, 0},
      {"fetching", [](App& app) { return app.log().Contains("Fetching data..."); }, 1},
      {"activating", [](App& app) { return app.log().Contains("Fetch completed successfully!"); },
       1},
  };
  for (const Moment& moment : moments) {
    SCOPED_TRACE(moment.name);
    RawServer slow({200, R"({"values": {"MaxPlayers": 6, "IsAccessible": true}})", "", 0.3});
    // Each moment gets its own preference store. The visit at the end of a round saves the access
    // grant, and in a shared store the next round would find it and fail the check that nothing
    // was granted.
    Run run = Open(moment.name, slow.Address(), moment.name);
    App& app = *run.app;
    App::Scope scope(app);
    app.Step(0.016);
    ASSERT_TRUE(StepUntil(app, [&] { return moment.reached(app); }));
    ASSERT_TRUE(app.scenes().LoadScene("Elsewhere"));
    // Long enough for the service to answer whatever it was asked before the menu went.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(800);
    // Frames go on running during the wait, so a late answer has every chance to reach the missing
    // menu and do harm.
    StepUntil(app, [&] { return std::chrono::steady_clock::now() > until; });
    EXPECT_FALSE(run.gm->IsRemoteConfigInitialized);
    EXPECT_EQ(run.gm->MaxPlayers(), 4);
    EXPECT_FALSE(preferences::AccessGranted.Load(app.prefs()));
    // Leaving before the fetch means none is ever sent; leaving during activation adds no second
    // one to the one already made.
    EXPECT_EQ(slow.Requests(), moment.fetchesAsked) << "nothing more was done for the menu";

    // Nothing was applied, so the next visit runs the whole sequence again.
    ASSERT_TRUE(app.scenes().LoadScene("StartMenu"));
    // The rating count is read afresh on entry, so this waits for the request made by the new
    // visit.
    Settle(run);
    EXPECT_TRUE(run.gm->IsRemoteConfigInitialized);
    EXPECT_EQ(run.gm->MaxPlayers(), 6);
    EXPECT_TRUE(preferences::AccessGranted.Load(app.prefs()));
  }
}

TEST_F(RemoteTunables, WithoutInternetNothingIsFetchedAndBuiltInValuesServe) {
  auto app = std::make_unique<App>(TestOptions(dir));
  // Set before the scene is loaded, which is why this test builds its App by hand: Open would load
  // the scene first.
  app->device().Facts().reachability = InternetReachability::NotReachable;
  App::Scope scope(*app);
  app->Service<remoteconfig::RemoteConfig>().SetAddress(server->Address());
  ASSERT_TRUE(app->scenes().LoadScene("StartMenu"));
  for (int i = 0; i < 30; ++i)
    app->Step(0.016);
  // The server is running and offers MaxPlayers 6, so no request and the built-in 4 together show
  // that the fetch was not even tried.
  EXPECT_EQ(server->RequestCount(), 0u);
  EXPECT_EQ(GameManager::Instance()->MaxPlayers(), 4);
}

}  // namespace
}  // namespace egress::core
