// Bots playing a campaign on the small test level: they walk to the exit the room opened,
// wait there for each other, and the master's level end takes every device into the next
// level; a level they cannot leave says why in its row.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "bots/Simulation.h"
#include "platform/engine/tests/TestSupport.h"

namespace egress::bots {
namespace {

using ::testing::HasSubstr;

const std::filesystem::path Levels = std::filesystem::path(EGRESS_SOURCE_DIR) / "bots/tests/levels";

// `what` in the file replaced by `with`, once.
void Replace(const std::filesystem::path& file, const std::string& what, const std::string& with) {
  std::ifstream in(file);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  ASSERT_NE(text.find(what), std::string::npos) << file << " holds " << what;
  text.replace(text.find(what), what.size(), with);
  std::ofstream(file, std::ios::trunc) << text;
}

std::string ExitAt(const std::string& name, const std::string& position) {
  return R"({"name": ")" + name + R"(", "active": false, "position": )" + position +
         R"(, "children": [{"name": "Trigger", "layer": "Ignore Raycast",
       "position": [0, 1.1, 0], "components": [
         {"type": "BoxCollider", "isTrigger": true, "size": [2, 2.2, 2]},
         {"type": "Level0ExitHandler", "LoadLevel0": true}]}]})";
}

// The test levels, with the exits of Level0 made real: each a trigger with the level's
// exit handler (its level end loads Level0 again, the first level), hidden until the
// exit spawner opens the one the room drew; the avatar carries a kinematic body, as the
// game's does, so that triggers feel it.
std::filesystem::path LevelsWithExits(const egress::testing::TempDir& dir) {
  std::filesystem::path levels = dir.path() / "levels";
  std::filesystem::copy(Levels, levels, std::filesystem::copy_options::recursive);
  const std::string capsule =
      R"({"type": "CapsuleCollider", "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0]},)";
  Replace(levels / "templates/PlayerAvatar.json", capsule,
          capsule + R"({"type": "Rigidbody", "isKinematic": true, "useGravity": false},)");
  const std::filesystem::path scene = levels / "Level0.json";
  Replace(scene, R"({"name": "Exit0", "position": [25, 0, 25]})", ExitAt("Exit0", "[25, 0, 25]"));
  Replace(scene, R"({"name": "Exit1", "position": [-25, 0, 25]})", ExitAt("Exit1", "[-25, 0, 25]"));
  Replace(scene, R"({"name": "Queue",)", R"({"name": "ExitSpawner", "components": [
    {"type": "LevelExitSpawner", "exitObjs": ["Exits/Exit0", "Exits/Exit1"]}]},
  {"name": "Queue",)");
  return levels;
}

SimOptions Campaign(const std::filesystem::path& levels) {
  SimOptions o;
  o.players = 2;
  o.seconds = 120;
  o.countDownSeconds = 6;
  o.speed = 0;
  o.levelsDirectory = levels;
  o.hideAfter = 0;
  o.enemies = false;
  o.campaign = true;
  return o;
}

TEST(Campaign, TwoBotsMeetAtTheOpenExitAndEveryDeviceLoadsTheNextLevel) {
  egress::testing::TempDir dir;
  std::ostringstream out;
  SimResult r = RunSimulation(Campaign(LevelsWithExits(dir)), out);
  ASSERT_TRUE(r.error.empty()) << r.error;
  const std::string text = out.str();
  const std::string summary = text.substr(text.find("summary:"));
  EXPECT_TRUE(r.ok()) << summary;
  ASSERT_EQ(r.levels.size(), 1u) << summary;
  const LevelPlayed& level = r.levels.front();
  EXPECT_EQ(level.scene, "Level0");
  EXPECT_TRUE(level.finished) << level.whyNot;
  EXPECT_EQ(level.next, "Level0");
  EXPECT_EQ(level.devices, 2);
  EXPECT_EQ(level.devicesWentOn, 2) << "every device loads the next level";
  EXPECT_GT(level.SecondsToFinish(), 0);
  EXPECT_EQ(level.deaths, 0);
  ASSERT_EQ(level.botsAtEnd.size(), 2u);
  for (const std::string& bot : level.botsAtEnd)
    EXPECT_THAT(bot, HasSubstr("waiting at the exit")) << "each waited there for the other";
  // The campaign is back where it began: the run ends there, long before its time.
  EXPECT_LT(r.gameSeconds, 100);
  EXPECT_THAT(summary, HasSubstr("Level0: finished in "));
  EXPECT_THAT(summary, HasSubstr("2 of 2 devices went on to Level0"));
}

// Asked for two levels, the bots are placed in the next level, play it as they did the
// first and leave it too, though it is the level they began with.
TEST(Campaign, AskedForMoreLevelsTheBotsPlayOnInTheNextLevel) {
  egress::testing::TempDir dir;
  SimOptions o = Campaign(LevelsWithExits(dir));
  o.levelsToPlay = 2;
  std::ostringstream out;
  SimResult r = RunSimulation(o, out);
  ASSERT_TRUE(r.error.empty()) << r.error;
  const std::string text = out.str();
  const std::string summary = text.substr(text.find("summary:"));
  EXPECT_TRUE(r.ok()) << summary;
  ASSERT_EQ(r.levels.size(), 2u) << summary;
  for (const LevelPlayed& level : r.levels) {
    EXPECT_TRUE(level.finished) << level.whyNot;
    EXPECT_EQ(level.devicesWentOn, 2);
    ASSERT_EQ(level.botsAtEnd.size(), 2u);
    for (const std::string& bot : level.botsAtEnd)
      EXPECT_THAT(bot, HasSubstr("waiting at the exit"));
  }
  EXPECT_GE(r.levels[1].startedAt, r.levels[0].endedAt) << "placed in the next level anew";
}

// Without an exit handler nothing ends the level: the row says the time ran out and what
// each bot was at.
TEST(Campaign, ALevelTheBotsCannotLeaveSaysWhyAndFailsTheRun) {
  SimOptions o = Campaign(Levels);
  o.seconds = 45;
  std::ostringstream out;
  SimResult r = RunSimulation(o, out);
  ASSERT_TRUE(r.error.empty()) << r.error;
  ASSERT_EQ(r.levels.size(), 1u) << out.str();
  const LevelPlayed& level = r.levels.front();
  EXPECT_FALSE(level.finished);
  EXPECT_EQ(level.devicesWentOn, 0);
  EXPECT_LT(level.SecondsToFinish(), 0);
  EXPECT_THAT(level.whyNot, HasSubstr("the run's 45 s of game time ran out"));
  EXPECT_THAT(level.whyNot, HasSubstr("bot1: waiting at the exit"));
  EXPECT_THAT(level.whyNot, HasSubstr("bot2: waiting at the exit"));
  EXPECT_FALSE(r.ok());
  EXPECT_THAT(r.Faults(), ::testing::Contains(HasSubstr("Level0 was not finished")));
}

}  // namespace
}  // namespace egress::bots
