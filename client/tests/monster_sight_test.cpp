// A developer's monsters before the camera: one brought in ahead of the player's view is seen
// there, facing the player, and only the master brings one in; a monster behind the player,
// behind a wall or far off in the fog is not in view.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "client/MonsterSight.h"
#include "enemies/tests/MonsterArena.h"
#include "platform/render/Camera.h"

namespace egress::client {
namespace {

using Device = net::testing::GameScenario::Device;
using enemies::testing::MonsterArena;
using ::testing::HasSubstr;

// Two players in the arena (its one wall stands across z = 10, 6 m wide): "a", the master,
// at (0, 0, -5) facing +z, and "b" off to the side.
class MonsterSightArena : public ::testing::Test {
 protected:
  MonsterArena arena{0, enemies::testing::ArenaWithSpawner()};
  Device& a = arena.Join("a");
  Device& b = arena.Join("b");

  void SetUp() override {
    arena.Place(b, 20, -20);
    arena.Place(a, 0, -5);
  }
  GameObject* SpawnAhead(Device& d, float metres, const std::string& kind, std::string& error) {
    App::Scope scope(*d.app);
    return MonsterSight::SpawnAhead(*d.app, metres, kind, error);
  }
  GameObject* InView(Device& d) {
    App::Scope scope(*d.app);
    return MonsterSight::InView(*d.app);
  }
};

TEST_F(MonsterSightArena, AMonsterBroughtInStandsAheadFacingThePlayerAndIsInView) {
  EXPECT_EQ(InView(a), nullptr) << "no monster yet";
  std::string error;
  GameObject* monster = SpawnAhead(a, 6, "", error);
  ASSERT_NE(monster, nullptr) << error;
  EXPECT_EQ(monster->name().rfind("Bacteria", 0), 0u) << "the level's own monster";
  const Vector3 at = monster->transform().position();
  EXPECT_NEAR(at.x, 0, 0.3f);
  EXPECT_NEAR(at.z, 1, 0.3f) << "6 m ahead of the player's eyes";
  EXPECT_NEAR(at.y, 0, 0.2f) << "on the floor";
  EXPECT_LT(monster->transform().forward().z, -0.9f) << "facing the player";
  arena.game.RunFor(0.1);
  EXPECT_EQ(InView(a), monster);
  EXPECT_EQ(InView(b), nullptr) << "b looks the other way, 20 m off";
  // Another monster by name, nearer.
  GameObject* other = SpawnAhead(a, 3, "SkinStealer", error);
  ASSERT_NE(other, nullptr) << error;
  EXPECT_EQ(other->name().rfind("SkinStealer", 0), 0u);
}

TEST_F(MonsterSightArena, NotInViewBehindThePlayerBehindAWallOrInTheFog) {
  arena.Place(a, 0, 3);  // 7 m before the wall
  const std::pair<Vector3, const char*> cases[] = {
      {{0, 0, -1}, "behind the player"},
      {{14, 0, 5}, "off to the side, outside the picture"},
      {{0, 0, 12}, "behind the wall"},
      {{5, 0, 3 + MonsterSight::SightRange + 3}, "beside the wall, beyond the sight range"},
  };
  for (const auto& [at, what] : cases) {
    SCOPED_TRACE(what);
    enemies::AICharacterControl* m = arena.Spawn(a, "Bacteria", at.x, at.z);
    ASSERT_NE(m, nullptr);
    arena.game.RunFor(0.05);
    EXPECT_EQ(InView(a), nullptr);
    App::Scope scope(*a.app);
    a.Room().Destroy(m->gameObject());
    arena.game.RunFor(0.05);
  }
  // Beside the wall, in the open and near enough, a monster is seen.
  ASSERT_NE(arena.Spawn(a, "Bacteria", 4.5f, 12), nullptr);
  arena.game.RunFor(0.05);
  EXPECT_NE(InView(a), nullptr);
}

TEST_F(MonsterSightArena, RefusesWithTheReason) {
  std::string error;
  EXPECT_EQ(SpawnAhead(b, 4, "", error), nullptr);
  EXPECT_EQ(error, "only the room's master brings monsters in");
  EXPECT_EQ(SpawnAhead(a, 4, "NoSuchMonster", error), nullptr);
  EXPECT_EQ(error, "no monster template \"NoSuchMonster\"");
  // Up against the wall: no room for a monster between it and the eyes.
  arena.Place(a, 0, 9);
  EXPECT_EQ(SpawnAhead(a, 4, "", error), nullptr);
  EXPECT_THAT(error, HasSubstr("something solid stands 0.9 m ahead"));
  // Past the wall the arena ends 31 m on: no floor there.
  arena.Place(a, 0, 30);
  EXPECT_EQ(SpawnAhead(a, 20, "", error), nullptr);
  EXPECT_EQ(error, "no walkable floor 20.0 m ahead");
  arena.game.RunFor(0.1);
  EXPECT_EQ(InView(a), nullptr) << "nothing was brought in";
}

}  // namespace
}  // namespace egress::client
