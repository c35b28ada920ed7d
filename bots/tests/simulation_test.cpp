// Bots on the road of an online game, on small test levels: the start menu with its
// remote configuration, matchmaking into one room, the countdown, the teleport into the
// level and walking it; and every way of not getting there, each with its reason.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "apps/egress-server/tests/ServerProcess.h"
#include "bots/Simulation.h"
#include "core/PreferenceKeys.h"
#include "platform/engine/App.h"
#include "platform/engine/tests/TestSupport.h"
#include "platform/nav/NavigationWorld.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/remoteconfig/ConfigServer.h"

namespace egress::bots {
namespace {

using ::testing::HasSubstr;

const std::filesystem::path Levels = std::filesystem::path(EGRESS_SOURCE_DIR) / "bots/tests/levels";

SimOptions Short(int players) {
  SimOptions o;
  o.players = players;
  o.seconds = 40;
  o.countDownSeconds = 6;
  o.speed = 0;
  o.levelsDirectory = Levels;
  return o;
}

// The test levels with a start menu changed by `edit`, in a folder of the test's own.
std::filesystem::path EditedLevels(const egress::testing::TempDir& dir,
                                   const std::function<void(std::string&)>& edit) {
  std::filesystem::path levels = dir.path() / "levels";
  std::filesystem::copy(Levels, levels, std::filesystem::copy_options::recursive);
  std::ifstream in(levels / "StartMenu.json");
  std::string menu((std::istreambuf_iterator<char>(in)), {});
  edit(menu);
  std::ofstream(levels / "StartMenu.json", std::ios::trunc) << menu;
  return levels;
}

// The start menu as shipped before it carried the remote configuration's fetcher.
void WithoutInitializer(std::string& menu) {
  const std::string line =
      R"(  {"name": "RemoteConfig", "components": [{"type": "RemoteConfigInitializer"}]},)"
      "\n";
  ASSERT_NE(menu.find(line), std::string::npos);
  menu.erase(menu.find(line), line.size());
}

// A remote configuration document in a file of the test's own.
std::filesystem::path Document(const egress::testing::TempDir& dir, const std::string& values) {
  return dir.Write("remote.json", R"({"values": )" + values + "}");
}

bool Stored(const std::filesystem::path& data, const std::string& bot,
            const core::PreferenceKey<bool>& key) {
  prefs::PreferenceStore store({data / bot, {}});
  return key.Exists(store);
}

TEST(TestLevel, HasAWalkableNavMesh) {
  egress::testing::TempDir dir;
  AppOptions options = egress::testing::TestOptions(dir, "nav");
  options.levelsDirectory = Levels;
  App app(options);
  App::Scope scope(app);
  ASSERT_TRUE(app.scenes().LoadScene("Level0"));
  auto& nav = app.Service<nav::NavigationWorld>();
  ASSERT_TRUE(nav.HasMesh()) << nav.lastError();
  nav::NavMeshPath path;
  ASSERT_TRUE(nav.CalculatePath({15, 0, -15}, {-25, 0, 25}, path));
  EXPECT_EQ(path.status, nav::NavMeshPathStatus::PathComplete);
}

// Fresh installs: nothing stored, online access granted by the remote configuration the
// simulation serves, fetched through the start menu.
TEST(Simulation, TwoBotsGoOnlineThroughTheRemoteConfigurationMeetCountDownAndWalk) {
  egress::testing::TempDir dir;
  SimOptions o = Short(2);
  o.dataDirectory = dir.path() / "data";
  std::ostringstream out;
  SimResult r = RunSimulation(o, out);
  ASSERT_TRUE(r.error.empty()) << r.error;
  EXPECT_TRUE(r.ok()) << out.str();
  EXPECT_TRUE(r.configServed);
  EXPECT_THAT(r.configAddress, ::testing::MatchesRegex("http://127\\.0\\.0\\.1:[0-9]+/config"));
  ASSERT_EQ(r.bots.size(), 2u);
  EXPECT_EQ(r.bots[0].room, r.bots[1].room) << out.str();
  for (const BotReport& b : r.bots) {
    EXPECT_EQ(b.phase, BotPhase::Playing) << b.name;
    EXPECT_TRUE(b.online) << b.name;
    EXPECT_EQ(b.configuration, "applied") << b.name;
    EXPECT_EQ(b.levelReached, "Level0") << b.name;
    EXPECT_GE(b.goalsReached, 1) << b.name << " walked to the exit\n" << out.str();
    EXPECT_GT(b.metresWalked, 5.0f) << b.name;
    EXPECT_TRUE(b.errors.empty()) << b.name << ": " << b.errors.front();
    EXPECT_TRUE(Stored(o.dataDirectory, b.name, core::preferences::AccessGranted))
        << "granted by the remote configuration";
  }
  // Both devices' view of the level at one moment, the last second both were in it.
  for (const BotReport& b : r.bots) {
    ASSERT_TRUE(b.lastTogether.taken) << b.name;
    EXPECT_EQ(b.lastTogether.level, "Level0") << b.name;
    EXPECT_DOUBLE_EQ(b.lastTogether.at, r.bots[0].lastTogether.at) << b.name;
    EXPECT_GT(b.lastTogether.at, b.arrival.at) << b.name;
  }
  // The status lines went through every phase, one line per game second.
  std::string text = out.str();
  EXPECT_THAT(text, HasSubstr("view in the last second all were in the first level, at"));
  for (const char* phase : {"phase=menu", "phase=waiting", "phase=counting", "phase=playing"})
    EXPECT_THAT(text, HasSubstr(phase));
  EXPECT_THAT(text, HasSubstr("t=   40s"));
  EXPECT_THAT(text, HasSubstr("summary: 2 of 2 bots reached the level Level0 in 1 room(s); 2 of "
                              "2 online"));
  EXPECT_THAT(text, HasSubstr("(served by the simulation): applied on 2 of 2 bots; 2 of 2 went "
                              "online through it"));
  EXPECT_THAT(text, HasSubstr("bot1: online, room " + r.bots[0].room + ", reached Level0"));
}

// A bot grants itself nothing: without a grant from the remote configuration the game
// starts offline, as a player's would, and the run fails saying so.
TEST(Simulation, WithoutAGrantTheBotsPlayOfflineAndTheRunFails) {
  struct Case {
    const char* what;
    bool initializer;
    std::string document;  // "": the simulation's own
    const char* configuration;
  } cases[] = {
      {"a start menu without the fetcher", false, "",
       "not fetched: the start menu has no RemoteConfigInitializer"},
      {"a configuration that refuses access", true, R"({"IsAccessible": false})",
       "applied, but it does not grant online access (IsAccessible is false)"},
      {"a configuration the device cannot read", true, "{", "fetch failed: unusable document"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    egress::testing::TempDir dir;
    SimOptions o = Short(1);
    o.seconds = 15;
    o.countDownSeconds = -1;
    o.dataDirectory = dir.path() / "data";
    if (!c.initializer) o.levelsDirectory = EditedLevels(dir, WithoutInitializer);
    if (!c.document.empty()) o.configFile = Document(dir, c.document);
    std::ostringstream out;
    SimResult r = RunSimulation(o, out);
    ASSERT_TRUE(r.error.empty()) << r.error;
    ASSERT_EQ(r.bots.size(), 1u);
    const BotReport& b = r.bots[0];
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(b.reachedLevel) << "the offline game still plays\n" << out.str();
    EXPECT_FALSE(b.online);
    EXPECT_EQ(b.room, "Offline");
    EXPECT_THAT(b.configuration, HasSubstr(c.configuration));
    EXPECT_THAT(b.errors, ::testing::Contains("the game started offline: online access was "
                                              "never granted"));
    EXPECT_THAT(out.str(), HasSubstr("not ok: bot1 played offline"));
    EXPECT_FALSE(Stored(o.dataDirectory, "bot1", core::preferences::AccessGranted));
  }
}

// Against an outside server the bots say why they are stuck, and the run ends as soon as
// every bot has given up.
TEST(Simulation, StuckBotsSayWhyAndTheRunEndsWhenAllHaveGivenUp) {
  egress::testing::TempDir dir;
  std::string error;
  remoteconfig::ConfigServerOptions served;
  served.port = 0;
  served.file = Document(dir, R"({"IsAccessible": true})").string();
  auto config = remoteconfig::ConfigServer::Start(served, error);
  ASSERT_TRUE(config) << error;
  struct Case {
    std::vector<std::string> serverFlags;  // empty: no server at all
    const char* reason;
  } cases[] = {
      {{"--region", "us"},
       "wrong region: the room server at 127.0.0.1:PORT does not serve the region \"eu\""},
      {{"--app-version", "2"},
       "refused by the room server at 127.0.0.1:PORT: it does not accept the application "
       "\"egress\" version \"1\""},
      {{}, "no room server answered at 127.0.0.1:PORT"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<server::testing::ServerProcess> server;
    uint16_t port = server::testing::FreeUdpPort();
    if (!c.serverFlags.empty()) {
      // The bots connect at once: a server still starting would read as "no room server".
      server = server::testing::StartListening(c.serverFlags);
      ASSERT_NE(server, nullptr) << "the server did not come up";
      port = server->Port();
    }
    std::string reason = c.reason;
    reason.replace(reason.find("PORT"), 4, std::to_string(port));
    SCOPED_TRACE(reason);
    SimOptions o = Short(2);
    o.seconds = 60;
    o.countDownSeconds = -1;
    o.server = "127.0.0.1:" + std::to_string(port);
    o.configUrl = config->Address();
    std::ostringstream out;
    SimResult r = RunSimulation(o, out);
    ASSERT_EQ(r.bots.size(), 2u);
    EXPECT_LT(r.gameSeconds, 30) << "the run stops once both have given up\n" << out.str();
    for (const BotReport& b : r.bots) {
      EXPECT_EQ(b.phase, BotPhase::Failed) << b.name;
      EXPECT_EQ(b.configuration, "applied") << b.name;
      EXPECT_THAT(b.errors, ::testing::ElementsAre(reason)) << b.name;
      EXPECT_THAT(out.str(), HasSubstr(b.name + " gave up: " + reason));
    }
    EXPECT_THAT(r.Faults(), ::testing::ElementsAre("bot1 never reached the level",
                                                   "bot2 never reached the level"));
  }
}

// On the shipped Level0 the second spawn area opens on a door whose jamb wedged an avatar
// that walked straight at it: it stood there for the rest of the game. A wedged bot steps
// back and aside and walks on, from either spawn area.
TEST(Simulation, BotsWalkTheShippedLevelFromEverySpawnArea) {
  SimOptions o = Short(2);
  o.levelsDirectory.clear();  // the game's own levels
  o.seconds = 60;
  o.countDownSeconds = 3;
  std::ostringstream out;
  SimResult r = RunSimulation(o, out);
  ASSERT_TRUE(r.error.empty()) << r.error;
  ASSERT_EQ(r.bots.size(), 2u);
  for (const BotReport& b : r.bots) {
    EXPECT_TRUE(b.online) << b.name;
    EXPECT_GT(b.metresWalked, 60.0f) << b.name << " is wedged\n" << out.str();
  }
}

// The shipped Level0 brings its first monster half a minute after the level loads; without
// enemies no monster ever comes.
TEST(Simulation, WithoutEnemiesNoMonsterComes) {
  for (bool enemies : {true, false}) {
    SCOPED_TRACE(enemies ? "with enemies" : "without");
    SimOptions o = Short(2);
    o.levelsDirectory.clear();  // the game's own levels
    o.seconds = 60;
    o.countDownSeconds = 3;
    o.enemies = enemies;
    std::ostringstream out;
    SimResult r = RunSimulation(o, out);
    ASSERT_TRUE(r.error.empty()) << r.error;
    EXPECT_EQ(r.enemies, enemies);
    ASSERT_EQ(r.bots.size(), 2u);
    // The monster that came may be gone by the end: a stone stops its chase, and a monster
    // that lost its players is removed.
    int seen = 0;
    for (const BotReport& b : r.bots) {
      ASSERT_TRUE(b.end.taken) << b.name;
      seen += b.tally.monstersSeen;
      if (!enemies) {
        EXPECT_EQ(b.end.monsters, 0) << b.name;
      }
    }
    EXPECT_EQ(seen > 0, enemies) << out.str();
    EXPECT_EQ(out.str().find("saw 0 monsters") != std::string::npos, enemies)
        << "the monsters' line is left out without them";
    // The room's monsters as the master showed them: each appeared 20 m or more from every
    // player, where none could see it, and, unless a chase of it ended sooner, went no
    // sooner than 15 s later.
    ASSERT_EQ(r.monsters.empty(), !enemies);
    for (const MonsterSeen& m : r.monsters) {
      EXPECT_EQ(m.level, "Level0");
      EXPECT_GE(m.nearestAtAppearance, 20.0f) << m.kind << " at " << m.appearedAt;
      EXPECT_FALSE(m.seenAtAppearance) << m.kind << " at " << m.appearedAt;
      if (m.removedAt >= 0 && m.chases == 0) {
        EXPECT_GE(m.removedAt, m.appearedAt + 15) << out.str();
      }
    }
    if (enemies) {
      EXPECT_THAT(out.str(), HasSubstr(r.monsters.front().kind + " in Level0: appeared at"));
    }
  }
}

// Each way of not reaching the level leaves the run failed, with the reason.
TEST(Simulation, ABotThatNeverReachesTheLevelFailsTheRun) {
  struct Case {
    const char* what;
    std::function<void(SimOptions&)> change;
    const char* reason;
  };
  const Case cases[] = {
      {"no button for the level", [](SimOptions& o) { o.level = 3; }, "no button for level 3"},
      {"too short to get there", [](SimOptions& o) { o.seconds = 4; }, "never reached the level"},
      {"no start menu", [](SimOptions& o) { o.levelsDirectory = "/nonexistent"; },
       "cannot load the scene \"StartMenu\""},
  };
  for (const Case& c : cases) {
    SimOptions o = Short(1);
    c.change(o);
    std::ostringstream out;
    SimResult r = RunSimulation(o, out);
    EXPECT_FALSE(r.ok()) << c.what;
    EXPECT_NE((r.error + out.str()).find(c.reason), std::string::npos)
        << c.what << ": " << r.error << out.str();
  }
}

// What makes a run fail, read from the bots' ends.
TEST(SimResult, FailsForAnyBotOffOrOutsideTheLevelAndForBotsSplitOverRooms) {
  auto bot = [](std::string name, bool level, bool online, std::string room) {
    BotReport b;
    b.name = std::move(name);
    b.reachedLevel = level;
    b.online = online;
    b.room = std::move(room);
    return b;
  };
  struct Case {
    const char* what;
    std::vector<BotReport> bots;
    bool interrupted;
    std::vector<std::string> faults;
  } cases[] = {
      {"one game", {bot("a", true, true, "R"), bot("b", true, true, "R")}, false, {}},
      {"two rooms",
       {bot("a", true, true, "R"), bot("b", true, true, "S")},
       false,
       {"the bots of one game ended in 2 rooms"}},
      {"one offline",
       {bot("a", true, true, "R"), bot("b", true, false, "Offline")},
       false,
       {"b played offline"}},
      {"offline rooms are the devices' own",
       {bot("a", true, false, "Offline"), bot("b", true, false, "Offline")},
       false,
       {"a played offline", "b played offline"}},
      {"one short",
       {bot("a", true, true, "R"), bot("b", false, false, "")},
       false,
       {"b never reached the level"}},
      {"interrupted", {bot("a", true, true, "R")}, true, {"interrupted"}},
      {"no bots", {}, false, {"no bots"}},
  };
  for (const Case& c : cases) {
    SimResult r;
    r.bots = c.bots;
    r.interrupted = c.interrupted;
    EXPECT_EQ(r.Faults(), c.faults) << c.what;
    EXPECT_EQ(r.ok(), c.faults.empty()) << c.what;
  }
}

// Asked to stop (Ctrl-C), the run ends at once with its summary and leaves no folder of
// its own behind.
TEST(Simulation, AnInterruptedRunSummarisesAndCleansUp) {
  auto leftovers = [] {
    int count = 0;
    const std::string mine = "egress-sim-" + std::to_string(::getpid()) + "-";
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::temp_directory_path()))
      count += entry.path().filename().string().rfind(mine, 0) == 0 ? 1 : 0;
    return count;
  };
  const int before = leftovers();
  SimOptions o = Short(2);
  int frames = 0;
  o.interrupted = [&frames] { return ++frames > 300; };
  std::ostringstream out;
  SimResult r = RunSimulation(o, out);
  EXPECT_TRUE(r.interrupted);
  EXPECT_NEAR(r.gameSeconds, 5.0, 0.02);
  EXPECT_THAT(out.str(), HasSubstr("interrupted after 5.0 s\nsummary: "));
  EXPECT_THAT(r.Faults(), ::testing::Contains("interrupted"));
  EXPECT_EQ(leftovers(), before);
}

// One seed, one run; another seed, another room.
TEST(Simulation, TheSeedMakesTheRun) {
  auto run = [](uint64_t seed) {
    SimOptions o = Short(2);
    o.seconds = 25;
    o.seed = seed;
    std::ostringstream out;
    return RunSimulation(o, out);
  };
  SimResult a = run(7), b = run(7), c = run(8);
  ASSERT_EQ(a.bots.size(), 2u);
  for (size_t i = 0; i < a.bots.size(); ++i) {
    EXPECT_EQ(a.bots[i].room, b.bots[i].room);
    EXPECT_EQ(a.bots[i].metresWalked, b.bots[i].metresWalked);
    EXPECT_EQ(a.bots[i].goalsReached, b.bots[i].goalsReached);
  }
  EXPECT_NE(a.bots[0].room, c.bots[0].room);
}

}  // namespace
}  // namespace egress::bots
