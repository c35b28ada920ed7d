// The roaming monster's spawner in the arena: when the first monster comes, where, and that
// a time set in another level does not count.
#include <gtest/gtest.h>

#include "enemies/AiInstantiater.h"
#include "enemies/tests/MonsterArena.h"
#include "platform/room/RoomService.h"

namespace egress::enemies::testing {
namespace {

using Device = net::testing::GameScenario::Device;

std::vector<AICharacterControl*> Monsters(Device& d) {
  App::Scope scope(*d.app);
  return d.app->FindObjectsOfType<AICharacterControl>();
}

// 30 s after the master's spawner started, one Bacteria appears at the one point that is
// 20 m or more from the player and out of the player's sight, and heads for the player.
TEST(MonsterSpawn, TheFirstComesAfterThirtySecondsWhereNobodyIsNearOrSeesIt) {
  MonsterArena arena(0, ArenaWithSpawner());
  Device& a = arena.Join("a");
  arena.Place(a, 0, -5);
  const double joined = arena.game.Now();
  ASSERT_TRUE(arena.game.RunUntil([&] { return !Monsters(a).empty(); }, 45));
  EXPECT_GE(arena.game.Now() - joined, 27.0) << "the first monster came early";
  auto monsters = Monsters(a);
  ASSERT_EQ(monsters.size(), 1u);
  const Vector3 at = monsters[0]->transform().position();
  EXPECT_NEAR(at.z, 20, 2) << "it did not appear at the hidden point";
  arena.game.RunFor(5);
  EXPECT_EQ(Monsters(a).size(), 1u) << "a second one came while the first roams";
}

// A spawn time written in another level is not this level's: the master sets its own.
TEST(MonsterSpawn, ATimeFromAnotherLevelIsUnknownHere) {
  MonsterArena arena(0, ArenaWithSpawner());
  Device& a = arena.Join("a");
  App::Scope scope(*a.app);
  auto* spawner = a.app->FindObjectOfType<AiInstantiater>();
  ASSERT_NE(spawner, nullptr);
  ASSERT_TRUE(arena.game.RunUntil([&] { return spawner->IsTimeToStartKnown(); }, 5));
  const double now = a.Room().ServerTime();
  a.Room().SetRoomProperties(
      {{"TimeToGhostSpawn", now + 2}, {"TimeToGhostSpawnScene", "CaveSystem"}});
  arena.game.RunFor(0.5);
  EXPECT_FALSE(spawner->IsTimeToStartKnown());
  EXPECT_FALSE(spawner->IsItTimeYet());
  spawner->SetGhostSpawnTime(30);
  arena.game.RunFor(0.5);
  EXPECT_TRUE(spawner->IsTimeToStartKnown());
  EXPECT_FALSE(spawner->IsItTimeYet());
}

}  // namespace
}  // namespace egress::enemies::testing
