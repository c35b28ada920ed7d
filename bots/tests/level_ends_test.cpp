// Bots on the shipped levels that ask more than the walk to the exit: each level is left
// for the next one on every device, after the bots did what it asks (fuses, fuel, the
// generator and the fuse box; buttons, wall triggers and the keypad; the crowbar, the
// planks and the gate key; toys for the kitty; the code of the last level).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "bots/Simulation.h"
#include "platform/engine/App.h"

namespace egress::bots {
namespace {

struct LevelCase {
  const char* scene;
  int level;  // its number in the level choice
  int players;
  std::vector<std::string> items;     // kinds the bots must have taken
  std::vector<std::string> machines;  // kinds they must have worked
  bool keypad;                        // left through its keypad: a code typed
};

TEST(LevelEnds, BotsDoWhatEachLevelAsksAndEveryDeviceGoesOn) {
  const LevelCase cases[] = {
      {"ElectricalStation", 2, 2, {"Fuse", "Fuel"}, {"ESTrigger", "Generator", "FuseBox"}, false},
      {"AbandonedOffice", 0, 4, {}, {"Button", "Trigger"}, true},
      {"CaveSystem", 1, 2, {"CrowBar", "WoodenPlanks", "IronKey"}, {}, false},
      {"KittysHouse", 6, 2, {"Toy"}, {}, false},
      {"LevelEnd", 7, 2, {}, {}, true},
  };
  for (const LevelCase& c : cases) {
    SCOPED_TRACE(c.scene);
    SimOptions o;
    o.players = c.players;
    o.level = c.level;
    o.seconds = 420;
    o.countDownSeconds = 6;
    o.speed = 0;
    o.hideAfter = 0;
    o.enemies = false;
    o.campaign = true;
    o.levelsToPlay = 1;
    o.quiet = true;
    std::ostringstream out;
    SimResult r = RunSimulation(o, out);
    ASSERT_TRUE(r.error.empty()) << r.error;
    ASSERT_EQ(r.levels.size(), 1u) << out.str();
    const LevelPlayed& level = r.levels.front();
    EXPECT_EQ(level.scene, c.scene);
    EXPECT_TRUE(level.finished) << level.whyNot;
    EXPECT_EQ(level.devicesWentOn, c.players) << "every device loads " << level.next;
    for (const std::string& kind : c.items)
      EXPECT_GT(level.items.count(kind), 0u) << "took no " << kind;
    for (const std::string& kind : c.machines)
      EXPECT_GT(level.machines.count(kind), 0u) << "worked no " << kind;
    EXPECT_EQ(level.codeTyped.size(), c.keypad ? 3u : 0u) << level.codeTyped;
  }
}

}  // namespace
}  // namespace egress::bots
