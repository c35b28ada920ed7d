#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/engine/tests/TestSupport.h"
#include "platform/nav/tests/NavTestSupport.h"

namespace egress::nav::testing {
namespace {

class NavQueryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    level = Maze();
    ASSERT_TRUE(world.BuildFrom(level.geometry, NavSettings{})) << world.lastError();
  }
  egress::testing::TempDir dir;
  App app{egress::testing::TestOptions(dir)};
  NavigationWorld& world = app.Service<NavigationWorld>();
  Level level;
};

TEST_F(NavQueryTest, SamplePositionFindsTheNearestMeshPointWithinReach) {
  NavMeshHit hit;
  ASSERT_TRUE(world.SamplePosition({3, 1, 3}, 1.5f, hit));
  EXPECT_NEAR(hit.position.x, 3, 0.01);
  EXPECT_NEAR(hit.position.y, 0, 0.1);
  EXPECT_NEAR(hit.distance, 1, 0.1);
  EXPECT_TRUE(hit.hit);

  EXPECT_FALSE(world.SamplePosition({3, 1, 3}, 0.5f, hit));
  EXPECT_FALSE(hit.hit);

  // On a wall's centre line: the nearest point lies an agent's radius (give or take a
  // voxel) to one side of it.
  ASSERT_TRUE(world.SamplePosition({6, 0, 4.5f}, 1.0f, hit));
  EXPECT_NEAR(std::abs(hit.position.x - 6), 0.5, 0.15);
  EXPECT_FALSE(level.NearWall(hit.position, 0.25f));
}

TEST_F(NavQueryTest, PathsAreCompletePartialOrInvalid) {
  struct Case {
    const char* what;
    Vector3 to;
    NavMeshPathStatus status;
  };
  const Case cases[] = {
      {"same room", {4, 0, 5}, NavMeshPathStatus::PathComplete},
      {"through every room", MazeGoal, NavMeshPathStatus::PathComplete},
      {"island", IslandPoint, NavMeshPathStatus::PathPartial},
      {"far off any mesh", {100, 0, 100}, NavMeshPathStatus::PathInvalid},
      {"high above the floor", {3, 10, 3}, NavMeshPathStatus::PathInvalid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NavMeshPath path;
    bool found = world.CalculatePath(MazeStart, c.to, path);
    EXPECT_EQ(path.status, c.status);
    EXPECT_EQ(found, c.status != NavMeshPathStatus::PathInvalid);
    if (!found) {
      EXPECT_TRUE(path.corners.empty());
      continue;
    }
    ASSERT_GE(path.corners.size(), 2u);
    EXPECT_LT(Flat(path.corners.front(), MazeStart), 0.05);
    // No leg of the path crosses a wall.
    for (size_t i = 1; i < path.corners.size(); ++i) {
      for (float t = 0; t <= 1; t += 0.02f) {
        Vector3 p = Vector3::Lerp(path.corners[i - 1], path.corners[i], t);
        ASSERT_FALSE(level.NearWall(p, 0.1f)) << "leg " << i << " at " << p;
      }
    }
    if (c.status == NavMeshPathStatus::PathComplete) {
      EXPECT_LT(Flat(path.corners.back(), c.to), 0.05);
    }
  }
  NavMeshPath path;
  world.CalculatePath(MazeStart, MazeGoal, path);
  // The snake through nine rooms is far longer than the 17 m straight line.
  EXPECT_GT(path.Length(), 40);
  EXPECT_GE(path.corners.size(), 10u);

  // The partial path stops inside the maze, at its point nearest to the island.
  world.CalculatePath(MazeStart, IslandPoint, path);
  EXPECT_LT(path.corners.back().x, 18);
  EXPECT_GT(path.corners.back().x, 17);
}

TEST_F(NavQueryTest, RaycastStopsAtWallsAndPassesDoors) {
  NavMeshHit hit;
  EXPECT_FALSE(world.Raycast({1, 0, 3}, {5, 0, 3}, hit));
  EXPECT_NEAR(hit.position.x, 5, 0.01);

  // Into the wall at x = 6: stopped an agent's radius before it.
  EXPECT_TRUE(world.Raycast({3, 0, 1}, {9, 0, 1}, hit));
  EXPECT_NEAR(hit.position.x, 5.5, 0.15);
  EXPECT_NEAR(hit.distance, 2.5, 0.15);
  EXPECT_NEAR(std::abs(hit.normal.x), 1, 0.01);

  // Through the door at z 2.37..3.37.
  EXPECT_FALSE(world.Raycast({3, 0, 2.87f}, {9, 0, 2.87f}, hit));
  EXPECT_NEAR(hit.position.x, 9, 0.01);
}

TEST(NavNoMeshTest, QueriesWithoutAMeshFindNothing) {
  egress::testing::TempDir dir;
  App app{egress::testing::TestOptions(dir)};
  NavigationWorld& world = app.Service<NavigationWorld>();
  EXPECT_FALSE(world.HasMesh());
  NavMeshHit hit;
  NavMeshPath path;
  path.corners.push_back({1, 2, 3});
  EXPECT_FALSE(world.SamplePosition({0, 0, 0}, 100, hit));
  EXPECT_FALSE(world.CalculatePath({0, 0, 0}, {1, 0, 1}, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::PathInvalid);
  EXPECT_TRUE(path.corners.empty());
  EXPECT_TRUE(world.Raycast({0, 0, 0}, {1, 0, 1}, hit));
}

}  // namespace
}  // namespace egress::nav::testing
