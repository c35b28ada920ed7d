#include <gtest/gtest.h>

#include <algorithm>

#include "platform/engine/tests/TestSupport.h"
#include "platform/nav/NavMeshGate.h"
#include "platform/nav/NavigationWorld.h"
#include "platform/nav/tests/NavTestSupport.h"

namespace egress::nav::testing {
namespace {

// Two rooms side by side, joined only by a 1.6 m doorway in the wall at x = 0, with a
// gate over the doorway's ground.
class NavGateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NavGeometryBuilder g;
    g.AddBox({0, -0.1f, 0}, {12, 0.2f, 6});
    g.AddBox({0, 1.5f, -1.9f}, {0.2f, 3, 2.2f});  // the wall either side of the doorway
    g.AddBox({0, 1.5f, 1.9f}, {0.2f, 3, 2.2f});
    gate = g.AddGate({0, 0.9f, 0}, {0.2f + 0.6f, 2, 1.6f});
    ASSERT_TRUE(world.BuildFrom(g, NavSettings{})) << world.lastError();
  }
  NavMeshPathStatus Across(NavigationWorld::PathFor who = NavigationWorld::PathFor::Agents) {
    NavMeshPath path;
    world.CalculatePath({-4, 0, 0}, {4, 0, 0}, path, who);
    return path.status;
  }
  egress::testing::TempDir dir;
  App app{egress::testing::TestOptions(dir)};
  NavigationWorld& world = app.Service<NavigationWorld>();
  int gate = -1;
};

TEST_F(NavGateTest, ABlockedGateShutsThePathAndOpensItAgainWithoutARebuild) {
  ASSERT_GT(world.GatePolygonCount(gate), 0) << "the doorway has polygons of its own";
  int polygons = world.PolygonCount();
  EXPECT_EQ(Across(), NavMeshPathStatus::PathComplete);
  world.SetGateState(gate, NavGateState::Blocked);
  EXPECT_NE(Across(), NavMeshPathStatus::PathComplete) << "a locked door stops the way";
  world.SetGateState(gate, NavGateState::Closed);
  EXPECT_EQ(Across(), NavMeshPathStatus::PathComplete) << "an unlocked door does not";
  world.SetGateState(gate, NavGateState::Open);
  EXPECT_EQ(Across(), NavMeshPathStatus::PathComplete);
  EXPECT_EQ(world.PolygonCount(), polygons);
}

// A door that agents open and walkers cannot: an agent's path goes through it, a walker's
// does not; a plain shut door lets both through.
TEST_F(NavGateTest, ABarredGateIsLeftOutOfAWalkersPathOnly) {
  using PathFor = NavigationWorld::PathFor;
  struct Case {
    NavGateState state;
    bool agents, walkers;  // a complete path across for each
  } cases[] = {{NavGateState::Open, true, true},
               {NavGateState::Closed, true, true},
               {NavGateState::Barred, true, false},
               {NavGateState::Blocked, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.state));
    world.SetGateState(gate, c.state);
    EXPECT_EQ(Across(PathFor::Agents) == NavMeshPathStatus::PathComplete, c.agents);
    EXPECT_EQ(Across(PathFor::Walkers) == NavMeshPathStatus::PathComplete, c.walkers);
  }
}

// An agent on its way through the doorway when the door is locked stops short of it, and
// walks on through once it is unlocked.
TEST_F(NavGateTest, AnAgentStopsAtABlockedGateAndGoesOnWhenItOpens) {
  NavMeshAgent* agent = SpawnAgent(app, {-4, 0, 0});
  ASSERT_TRUE(agent->SetDestination({4, 0, 0}));
  app.Step(1.0 / 60);
  world.SetGateState(gate, NavGateState::Blocked);
  float farthest = -10;
  for (int frame = 0; frame < 5 * 60; ++frame) {
    app.Step(1.0 / 60);
    farthest = std::max(farthest, agent->transform().position().x);
  }
  EXPECT_LT(farthest, 0.0f) << "it never crossed the locked doorway";
  world.SetGateState(gate, NavGateState::Closed);
  ASSERT_TRUE(agent->SetDestination({4, 0, 0}));
  for (int frame = 0; frame < 10 * 60 && agent->transform().position().x < 3.5f; ++frame)
    app.Step(1.0 / 60);
  EXPECT_GT(agent->transform().position().x, 3.5f) << "through the unlocked one";
}

TEST_F(NavGateTest, GateAlongNamesTheGateALegOfAPathCrosses) {
  EXPECT_EQ(world.GateAlong({-4, 0, 0}, {4, 0, 0}), gate);
  EXPECT_EQ(world.GateAlong({-4, 0, 0}, {-1, 0, 0}), -1) << "short of the doorway";
  EXPECT_EQ(world.GateAlong({-4, 0, 2.5f}, {4, 0, 2.5f}), -1) << "beside it, through the wall";
}

}  // namespace
}  // namespace egress::nav::testing
