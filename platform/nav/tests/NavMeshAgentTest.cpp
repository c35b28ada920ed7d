#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <tuple>

#include "platform/engine/tests/TestSupport.h"
#include "platform/nav/tests/NavTestSupport.h"

namespace egress::nav::testing {
namespace {

constexpr double Frame = 1.0 / 60;

class NavAgentTest : public ::testing::Test {
 protected:
  void Build(const Level& l) {
    level = l;
    ASSERT_TRUE(world.BuildFrom(level.geometry, NavSettings{})) << world.lastError();
  }
  // Frames until done() or seconds have passed; true when done.
  bool RunUntil(const std::function<bool()>& done, double seconds,
                const std::function<void()>& eachFrame = {}) {
    for (double t = 0; t < seconds; t += Frame) {
      app.Step(Frame);
      if (eachFrame) eachFrame();
      if (done()) return true;
    }
    return false;
  }

  // Two agents on a floor of its own, each sent to where the other starts.
  std::pair<NavMeshAgent*, NavMeshAgent*> HeadOn(float length, float width) {
    Level l;
    l.Floor(0, 0, length, width);
    Build(l);
    Vector3 west{2, 0, width / 2}, east{length - 2, 0, width / 2};
    NavMeshAgent* a = SpawnAgent(app, west, "A");
    NavMeshAgent* b = SpawnAgent(app, east, "B");
    EXPECT_TRUE(a->SetDestination(east));
    EXPECT_TRUE(b->SetDestination(west));
    return {a, b};
  }

  egress::testing::TempDir dir;
  App app{egress::testing::TestOptions(dir)};
  NavigationWorld& world = app.Service<NavigationWorld>();
  Level level;
};

// The agent snakes through nine rooms: its path is pending until an agent update has
// computed it, then the remaining distance follows the path and shrinks as it walks, it
// never cuts through a wall or outruns its speed, and it stops within its stopping
// distance of the goal.
TEST_F(NavAgentTest, CrossesAMazeOfRoomsToItsDestination) {
  Build(Maze());
  NavMeshAgent* agent = SpawnAgent(app, MazeStart);
  agent->speed = 4;
  agent->stoppingDistance = 0.5f;
  ASSERT_TRUE(agent->isOnNavMesh());
  EXPECT_FALSE(agent->hasPath());
  EXPECT_EQ(agent->remainingDistance(), 0);

  ASSERT_TRUE(agent->SetDestination(MazeGoal));
  EXPECT_TRUE(agent->pathPending());
  EXPECT_EQ(agent->remainingDistance(), std::numeric_limits<float>::infinity());
  EXPECT_EQ(agent->destination(), MazeGoal);

  ASSERT_TRUE(RunUntil([&] { return !agent->pathPending(); }, 2));
  EXPECT_TRUE(agent->hasPath());
  EXPECT_EQ(agent->pathStatus(), NavMeshPathStatus::PathComplete);
  NavMeshPath path;
  ASSERT_TRUE(agent->CalculatePath(MazeGoal, path));
  EXPECT_NEAR(agent->remainingDistance(), path.Length(), 1.0);
  EXPECT_GT(agent->remainingDistance(), 40);

  Vector3 last = agent->transform().position();
  float lastRemaining = agent->remainingDistance(), walked = 0;
  int frames = 0;
  bool arrived = RunUntil(
      [&] {
        return agent->remainingDistance() <= agent->stoppingDistance &&
               agent->velocity().Magnitude() < 0.05f;
      },
      40,
      [&] {
        Vector3 now = agent->transform().position();
        ASSERT_FALSE(level.NearWall(now, 0.2f)) << "inside a wall at " << now;
        ASSERT_LE(Vector3::Distance(now, last), agent->speed * Frame + 1e-3) << "at " << now;
        walked += Vector3::Distance(now, last);
        last = now;
        if (++frames % 60 == 0) {
          // Each second it gets nearer along the path.
          EXPECT_LT(agent->remainingDistance(), lastRemaining) << "at " << now;
          lastRemaining = agent->remainingDistance();
        }
      });
  ASSERT_TRUE(arrived) << "stuck at " << agent->transform().position() << " with "
                       << agent->remainingDistance() << " m to go";
  EXPECT_LE(Flat(agent->transform().position(), MazeGoal), agent->stoppingDistance + 0.1f);
  EXPECT_GT(Flat(agent->transform().position(), MazeGoal), agent->stoppingDistance - 0.2f);
  EXPECT_GT(walked, 38);
  EXPECT_FALSE(agent->pathPending());
  EXPECT_NEAR(agent->transform().position().y, 0, 0.1);
}

// A warp puts the agent (and its object) on the mesh at once and drops its path; a warp
// far from any mesh is refused and moves nothing.
TEST_F(NavAgentTest, WarpsOntoTheMeshAndRefusesPointsOffIt) {
  Build(Maze());
  NavMeshAgent* agent = SpawnAgent(app, MazeStart);
  ASSERT_TRUE(agent->SetDestination(MazeGoal));
  app.RunFor(0.5, Frame);
  ASSERT_TRUE(agent->hasPath());

  ASSERT_TRUE(agent->Warp({14, 0.5f, 14}));
  EXPECT_LT(Flat(agent->transform().position(), {14, 0, 14}), 0.01);
  EXPECT_NEAR(agent->transform().position().y, 0, 0.1);
  EXPECT_EQ(agent->nextPosition(), agent->transform().position());
  EXPECT_FALSE(agent->hasPath());
  EXPECT_FALSE(agent->pathPending());
  app.RunFor(0.5, Frame);
  EXPECT_LT(Flat(agent->transform().position(), {14, 0, 14}), 0.01) << "walked on after a warp";

  // From there the goal is a few metres away.
  ASSERT_TRUE(agent->SetDestination(MazeGoal));
  ASSERT_TRUE(RunUntil([&] { return !agent->pathPending(); }, 1));
  EXPECT_LT(agent->remainingDistance(), 2);

  Vector3 before = agent->transform().position();
  EXPECT_FALSE(agent->Warp({100, 0, 100}));
  EXPECT_EQ(agent->transform().position(), before);
  EXPECT_TRUE(agent->isOnNavMesh());

  // An agent enabled far from the mesh is off it until a warp brings it back.
  NavMeshAgent* lost = SpawnAgent(app, {50, 0, 50}, "Lost");
  EXPECT_FALSE(lost->isOnNavMesh());
  EXPECT_FALSE(lost->SetDestination(MazeGoal));
  ASSERT_TRUE(lost->Warp(MazeStart));
  EXPECT_TRUE(lost->isOnNavMesh());
  EXPECT_LT(Flat(lost->transform().position(), MazeStart), 0.01);
}

// An agent sent to the island walks as near as it can and reports a partial path; one
// sent far off any mesh gets no path and stays.
TEST_F(NavAgentTest, UnreachableDestinationsGivePartialOrNoPath) {
  Build(Maze());
  NavMeshAgent* agent = SpawnAgent(app, {15, 0, 3});
  ASSERT_TRUE(agent->SetDestination(IslandPoint));
  ASSERT_TRUE(RunUntil([&] { return !agent->pathPending(); }, 2));
  EXPECT_EQ(agent->pathStatus(), NavMeshPathStatus::PathPartial);
  ASSERT_TRUE(RunUntil([&] { return agent->remainingDistance() < 0.1f; }, 10));
  EXPECT_NEAR(agent->transform().position().x, 17.5, 0.2);
  EXPECT_EQ(agent->pathStatus(), NavMeshPathStatus::PathPartial);
  NavMeshPath path;
  EXPECT_TRUE(agent->CalculatePath(IslandPoint, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::PathPartial);

  Vector3 before = agent->transform().position();
  ASSERT_TRUE(agent->SetDestination({100, 0, 100}));
  ASSERT_TRUE(RunUntil([&] { return !agent->pathPending(); }, 1));
  EXPECT_FALSE(agent->hasPath());
  EXPECT_EQ(agent->pathStatus(), NavMeshPathStatus::PathInvalid);
  EXPECT_EQ(agent->remainingDistance(), 0);
  app.RunFor(0.5, Frame);
  EXPECT_LT(Flat(agent->transform().position(), before), 0.1);
  EXPECT_FALSE(agent->CalculatePath({100, 0, 100}, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::PathInvalid);
}

// Two agents walking at each other along a 3 m wide hall pass without overlapping and
// both arrive.
TEST_F(NavAgentTest, TwoAgentsPassEachOtherWithoutOverlapping) {
  NavMeshAgent *a, *b;  // no structured binding: clang 14 cannot capture one in a lambda
  std::tie(a, b) = HeadOn(14, 3);
  const Vector3 aGoal = b->transform().position(), bGoal = a->transform().position();
  float closest = 100;
  bool crossed = false;
  bool done = RunUntil(
      [&] {
        return Flat(a->transform().position(), aGoal) < 0.3f &&
               Flat(b->transform().position(), bGoal) < 0.3f;
      },
      15,
      [&] {
        closest = std::min(closest, Flat(a->transform().position(), b->transform().position()));
        crossed = crossed || a->transform().position().x > b->transform().position().x;
      });
  EXPECT_TRUE(done) << a->transform().position() << " " << b->transform().position();
  EXPECT_TRUE(crossed);
  EXPECT_GE(closest, a->radius + b->radius - 0.1f);
}

// Of two agents meeting head-on, the more important one (lower priority number) keeps
// closer to its straight line.
TEST_F(NavAgentTest, LessImportantAgentGivesWay) {
  NavMeshAgent *boss, *minion;
  std::tie(boss, minion) = HeadOn(20, 10);
  boss->avoidancePriority = 0;
  minion->avoidancePriority = 99;
  float bossOff = 0, minionOff = 0;
  bool done = RunUntil(
      [&] { return boss->transform().position().x > 17 && minion->transform().position().x < 3; },
      15,
      [&] {
        bossOff = std::max(bossOff, std::abs(boss->transform().position().z - 5));
        minionOff = std::max(minionOff, std::abs(minion->transform().position().z - 5));
      });
  EXPECT_TRUE(done);
  EXPECT_GT(minionOff, 0.4f);
  EXPECT_LT(bossOff, minionOff * 0.6f) << bossOff << " vs " << minionOff;
}

// With updateRotation the object turns to face its motion at the angular speed; without
// it, the object keeps its rotation.
TEST_F(NavAgentTest, RotationUpdateTurnsTheObjectTowardsItsMotion) {
  Level l;
  l.Floor(0, 0, 20, 6);
  Build(l);
  for (bool turn : {true, false}) {
    SCOPED_TRACE(turn);
    NavMeshAgent* agent = SpawnAgent(app, {2, 0, 3});
    agent->updateRotation = turn;
    agent->angularSpeed = 90;
    Quaternion start = agent->transform().rotation();  // facing +z
    ASSERT_TRUE(agent->SetDestination({18, 0, 3}));    // walking +x
    float largestStep = 0;
    Quaternion previous = start;
    for (int i = 0; i < 90; ++i) {
      app.Step(Frame);
      Quaternion now = agent->transform().rotation();
      largestStep = std::max(largestStep, Quaternion::Angle(previous, now));
      previous = now;
    }
    if (turn) {
      EXPECT_LT(Vector3::Angle(agent->transform().forward(), Vector3::Right()), 3);
      EXPECT_LE(largestStep, 90 * Frame + 0.01);
    } else {
      EXPECT_EQ(agent->transform().rotation(), start);
    }
    app.DestroyImmediate(&agent->gameObject());
  }
}

// A disabled agent, or one on an inactive object, is off the mesh: it does not move, takes
// no destination, and comes back without a path where its object is.
TEST_F(NavAgentTest, DisabledAgentsDoNotMove) {
  Build(TwoRooms());
  for (bool wholeObject : {false, true}) {
    SCOPED_TRACE(wholeObject);
    NavMeshAgent* agent = SpawnAgent(app, {2, 0, 3});
    ASSERT_TRUE(agent->SetDestination({14, 0, 3}));
    app.RunFor(0.5, Frame);
    auto off = [&](bool disabled) {
      if (wholeObject)
        agent->gameObject().SetActive(!disabled);
      else
        agent->set_enabled(!disabled);
    };
    off(true);
    Vector3 stopped = agent->transform().position();
    EXPECT_GT(stopped.x, 2.5f);
    EXPECT_FALSE(agent->isOnNavMesh());
    EXPECT_FALSE(agent->SetDestination({14, 0, 3}));
    app.RunFor(1, Frame);
    EXPECT_EQ(agent->transform().position(), stopped);
    EXPECT_EQ(agent->velocity(), Vector3::Zero());

    off(false);
    EXPECT_TRUE(agent->isOnNavMesh());
    EXPECT_FALSE(agent->hasPath());
    app.RunFor(0.5, Frame);
    EXPECT_LT(Flat(agent->transform().position(), stopped), 0.01);
    app.DestroyImmediate(&agent->gameObject());
  }
}

// isStopped and a speed of 0 brake the agent to a halt without losing its path; moving
// the object from outside puts the agent down where it now is.
TEST_F(NavAgentTest, StoppedAgentsKeepTheirPathAndTeleportedObjectsCarryTheirAgent) {
  Build(TwoRooms());
  NavMeshAgent* agent = SpawnAgent(app, {2, 0, 3});
  ASSERT_TRUE(agent->SetDestination({14, 0, 3}));
  app.RunFor(0.5, Frame);
  agent->isStopped = true;
  app.RunFor(1.5, Frame);
  Vector3 held = agent->transform().position();
  app.RunFor(0.5, Frame);
  EXPECT_LT(Flat(agent->transform().position(), held), 0.01);
  EXPECT_TRUE(agent->hasPath());
  EXPECT_EQ(agent->desiredVelocity(), Vector3::Zero());
  agent->isStopped = false;
  app.RunFor(0.5, Frame);
  EXPECT_GT(agent->transform().position().x, held.x + 0.5f);

  agent->transform().set_position({12, 0, 1});
  app.Step(Frame);
  EXPECT_LT(Flat(agent->nextPosition(), {12, 0, 1}), 0.2);
  EXPECT_TRUE(agent->pathPending() || agent->hasPath());
  ASSERT_TRUE(RunUntil([&] { return agent->remainingDistance() < 0.1f; }, 5));
  EXPECT_LT(Flat(agent->transform().position(), {14, 0, 3}), 0.2);
}

// Without updatePosition the agent walks on its own (nextPosition) and leaves its object
// where it is.
TEST_F(NavAgentTest, WithoutPositionUpdatesTheObjectStays) {
  Build(TwoRooms());
  NavMeshAgent* agent = SpawnAgent(app, {2, 0, 3});
  agent->updatePosition = false;
  Vector3 placed = agent->transform().position();  // put on the mesh when it was enabled
  EXPECT_LT(Flat(placed, {2, 0, 3}), 1e-4);
  ASSERT_TRUE(agent->SetDestination({6, 0, 3}));
  app.RunFor(1, Frame);
  EXPECT_EQ(agent->transform().position(), placed);
  EXPECT_GT(agent->nextPosition().x, 4);
  EXPECT_GT(agent->velocity().x, 1);
}

// More agents than the crowd first holds all get on the mesh and walk; a new mesh puts
// them back on it, still heading for their destinations; no mesh takes them off.
TEST_F(NavAgentTest, CrowdGrowsAndAgentsSurviveANewMesh) {
  Level l;
  l.Floor(0, 0, 40, 40);
  Build(l);
  std::vector<NavMeshAgent*> agents;
  for (int i = 0; i < 50; ++i) {
    const int row = i / 10, column = i % 10;
    Vector3 at{2.0f + static_cast<float>(column) * 2, 0, 2.0f + static_cast<float>(row) * 2};
    agents.push_back(SpawnAgent(app, at));
    ASSERT_TRUE(agents.back()->isOnNavMesh()) << i;
    ASSERT_TRUE(agents.back()->SetDestination(at + Vector3{15, 0, 15}));
  }
  app.RunFor(1, Frame);
  for (NavMeshAgent* a : agents)
    EXPECT_GT(a->velocity().Magnitude(), 0.5f) << a->transform().position();

  NavMeshAgent* first = agents.front();
  ASSERT_TRUE(world.BuildFrom(l.geometry, NavSettings{}));
  EXPECT_TRUE(first->isOnNavMesh());
  ASSERT_TRUE(RunUntil([&] { return first->hasPath() && first->remainingDistance() < 0.1f; }, 20));
  EXPECT_LT(Flat(first->transform().position(), {17, 0, 17}), 0.2);

  world.Clear();
  EXPECT_FALSE(first->isOnNavMesh());
  EXPECT_FALSE(first->SetDestination({1, 0, 1}));
  Vector3 before = first->transform().position();
  app.RunFor(0.2, Frame);
  EXPECT_EQ(first->transform().position(), before);
}

}  // namespace
}  // namespace egress::nav::testing
