// Bots on the road of an online game, on small test levels: the start menu's buttons,
// matchmaking into one room, the countdown, the teleport into the level and walking it.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "bots/Simulation.h"
#include "platform/engine/App.h"
#include "platform/engine/tests/TestSupport.h"
#include "platform/nav/NavigationWorld.h"

namespace egress::bots {
namespace {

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

TEST(Simulation, TwoBotsMeetInOneRoomCountDownAndWalkTheLevel) {
  std::ostringstream out;
  SimResult r = RunSimulation(Short(2), out);
  ASSERT_TRUE(r.error.empty()) << r.error;
  EXPECT_TRUE(r.ok()) << out.str();
  ASSERT_EQ(r.bots.size(), 2u);
  EXPECT_EQ(r.bots[0].room, r.bots[1].room) << out.str();
  for (const BotReport& b : r.bots) {
    EXPECT_EQ(b.phase, BotPhase::Playing) << b.name;
    EXPECT_GE(b.positionsReached, 1) << b.name << " walked to the exit\n" << out.str();
    EXPECT_GT(b.metresWalked, 5.0f) << b.name;
  }
  EXPECT_NE(out.str().find(" m, room "), std::string::npos) << "the summary says how far";
  // The status lines went through every phase, one line per game second.
  std::string text = out.str();
  for (const char* phase : {"phase=menu", "phase=waiting", "phase=counting", "phase=playing"})
    EXPECT_NE(text.find(phase), std::string::npos) << phase;
  EXPECT_NE(text.find("t=   40s"), std::string::npos);
  EXPECT_NE(text.find("summary: 2 of 2 bots reached the level Level0 in 1 room"),
            std::string::npos);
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

}  // namespace
}  // namespace egress::bots
