#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/engine/tests/TestSupport.h"
#include "platform/math/Mathf.h"
#include "platform/nav/tests/NavTestSupport.h"

namespace egress::nav::testing {
namespace {

using ::testing::HasSubstr;

class NavBuildTest : public ::testing::Test {
 protected:
  egress::testing::TempDir dir;
  App app{egress::testing::TestOptions(dir)};
  NavigationWorld& world = app.Service<NavigationWorld>();

  NavMeshPathStatus PathStatus(Vector3 from, Vector3 to) {
    NavMeshPath path;
    world.CalculatePath(from, to, path);
    return path.status;
  }
};

// A 1 m door between two rooms is passable for the agents the mesh is built for, and
// closed to those too wide for it.
TEST_F(NavBuildTest, DoorOfOneMetrePassesAnAgentOfRadiusBelowHalfAMetre) {
  struct Case {
    float radius;
    NavMeshPathStatus expected;
  };
  for (Case c :
       {Case{0.4f, NavMeshPathStatus::PathComplete}, Case{0.3f, NavMeshPathStatus::PathComplete},
        Case{0.55f, NavMeshPathStatus::PathPartial}}) {
    SCOPED_TRACE(c.radius);
    NavSettings s;
    s.agentRadius = c.radius;
    ASSERT_TRUE(world.BuildFrom(TwoRooms().geometry, s)) << world.lastError();
    EXPECT_EQ(PathStatus({3, 0, 3}, {13, 0, 3}), c.expected);
  }
}

// A step onto a raised floor: climbed up to the maximum climb, not above it. A ramp:
// walked up to the maximum slope, not steeper.
// Devices of one process share finished tiles of the same input; any change of the
// geometry is a new mesh, and going back gives the first one again.
TEST_F(NavBuildTest, EveryChangeOfTheGeometryGivesItsOwnMesh) {
  egress::testing::TempDir otherDir;
  App other{egress::testing::TestOptions(otherDir)};
  NavigationWorld& otherWorld = other.Service<NavigationWorld>();
  // The same count of boxes: a crate in a corner, or the same crate filling the door.
  Level open = TwoRooms();
  open.geometry.AddBox({1, 1.25f, 1}, {0.2f, 2.5f, 1.0f});
  Level shut = TwoRooms();
  shut.geometry.AddBox({8, 1.25f, 2.87f}, {0.2f, 2.5f, 1.0f});
  struct Step {
    NavigationWorld* world;
    const Level* level;
    NavMeshPathStatus expected;
  };
  for (const Step& step : {Step{&world, &open, NavMeshPathStatus::PathComplete},
                           Step{&otherWorld, &open, NavMeshPathStatus::PathComplete},
                           Step{&otherWorld, &shut, NavMeshPathStatus::PathPartial},
                           Step{&world, &open, NavMeshPathStatus::PathComplete}}) {
    ASSERT_TRUE(step.world->BuildFrom(step.level->geometry, NavSettings{}));
    NavMeshPath path;
    step.world->CalculatePath({3, 0, 3}, {13, 0, 3}, path);
    EXPECT_EQ(path.status, step.expected);
  }
}

TEST_F(NavBuildTest, StepsAndRampsFollowClimbAndSlope) {
  struct Case {
    const char* what;
    float step;         // height of the raised floor reached by a step
    float rampDegrees;  // 0: no ramp, a step
    NavMeshPathStatus expected;
  };
  const Case cases[] = {
      {"step of 0.3 m", 0.3f, 0, NavMeshPathStatus::PathComplete},
      {"step of 0.55 m", 0.55f, 0, NavMeshPathStatus::PathPartial},
      {"ramp of 30 degrees", 1.5f, 30, NavMeshPathStatus::PathComplete},
      {"ramp of 55 degrees", 1.5f, 55, NavMeshPathStatus::PathPartial},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Level l;
    l.Floor(0, 0, 10, 6);              // lower floor, top at 0
    l.Floor(14, 0, 20, 6, c.step);     // upper floor
    float gapStart = 10, gapEnd = 14;  // bridged by a step or a ramp
    if (c.rampDegrees == 0) {
      l.Floor(gapStart, 0, gapEnd, 6, c.step);
    } else {
      float run = c.step / std::tan(c.rampDegrees * mathf::Deg2Rad);
      float length = std::hypot(run, c.step);
      Vector3 mid{gapEnd - run / 2, c.step / 2 - 0.1f, 3};
      // Tilted about z so that it rises towards +x, whichever way the axes turn.
      Quaternion tilt = Quaternion::AngleAxis(c.rampDegrees, Vector3::Forward());
      if ((tilt * Vector3::Right()).y < 0)
        tilt = Quaternion::AngleAxis(-c.rampDegrees, Vector3::Forward());
      l.geometry.AddBox(mid, {length, 0.2f, 6}, tilt);
      l.Floor(gapStart, 0, gapEnd - run, 6);
    }
    ASSERT_TRUE(world.BuildFrom(l.geometry, NavSettings{})) << world.lastError();
    EXPECT_EQ(PathStatus({2, 0, 3}, {18, c.step, 3}), c.expected);
  }
}

// A tunnel of 1.5 m headroom lets short agents through and stops tall ones.
TEST_F(NavBuildTest, LowCeilingFollowsAgentHeight) {
  for (auto [height, expected] : {std::pair{1.2f, NavMeshPathStatus::PathComplete},
                                  std::pair{1.8f, NavMeshPathStatus::PathPartial}}) {
    SCOPED_TRACE(height);
    Level l = TwoRooms();
    // A slab 1.5 m above the floor over the whole door area, closed at the sides by the
    // dividing wall itself; the rooms keep their open ceilings.
    l.geometry.AddBox({8, 1.6f, 3}, {3, 0.2f, 6});
    NavSettings s;
    s.agentHeight = height;
    ASSERT_TRUE(world.BuildFrom(l.geometry, s)) << world.lastError();
    EXPECT_EQ(PathStatus({3, 0, 3}, {13, 0, 3}), expected);
  }
}

// The floor inside a thick pillar is not walkable mesh (it would be an island the agents
// are put on); the pillar's top is.
TEST_F(NavBuildTest, InsideOfASolidBoxIsNotMesh) {
  Level l;
  l.Floor(0, 0, 10, 10);
  l.geometry.AddBox({5, 1.5f, 5}, {3, 3, 3});
  ASSERT_TRUE(world.BuildFrom(l.geometry, NavSettings{})) << world.lastError();
  NavMeshHit hit;
  EXPECT_FALSE(world.SamplePosition({5, 0, 5}, 1.0f, hit)) << hit.position;
  ASSERT_TRUE(world.SamplePosition({5, 3.2f, 5}, 0.5f, hit));
  EXPECT_NEAR(hit.position.y, 3, 0.1);
  ASSERT_TRUE(world.SamplePosition({1, 0.2f, 1}, 0.5f, hit));
  EXPECT_NEAR(hit.position.y, 0, 0.1);
}

// The steep faces of a box standing in the floor (a cube turned 45 degrees about z, for
// agents that climb 30 degrees at most) are not walked on, whichever of the two was
// gathered first.
TEST_F(NavBuildTest, SteepBoxInTheFloorStaysUnwalkable) {
  for (bool boxFirst : {true, false}) {
    SCOPED_TRACE(boxFirst);
    NavGeometryBuilder g;
    auto box = [&] {
      g.AddBox({5, 0.5f, 5}, {3, 3, 3}, Quaternion::AngleAxis(45, Vector3::Forward()));
    };
    if (boxFirst) box();
    g.AddBox({5, -0.1f, 5}, {10, 0.2f, 10});
    if (!boxFirst) box();
    NavSettings s;
    s.agentMaxSlope = 30;
    ASSERT_TRUE(world.BuildFrom(g, s)) << world.lastError();
    NavMeshHit hit;
    EXPECT_FALSE(world.SamplePosition({5, 2.4f, 5}, 0.6f, hit)) << hit.position;
    EXPECT_FALSE(world.SamplePosition({4, 1.4f, 5}, 0.6f, hit)) << hit.position;
    EXPECT_TRUE(world.SamplePosition({1, 0, 1}, 0.1f, hit));
  }
}

// Loose triangles are walked on whichever way they wind; a floor turned about the vertical
// axis is walked on all over.
TEST_F(NavBuildTest, TrianglesOfEitherWindingAndRotatedBoxesAreFloors) {
  const Vector3 a{0, 0, 0}, b{10, 0, 0}, c{10, 0, 10}, d{0, 0, 10};
  for (bool flip : {false, true}) {
    SCOPED_TRACE(flip);
    NavGeometryBuilder g;
    if (flip)
      g.AddTriangles({a, b, c, d}, {0, 2, 1, 0, 3, 2});
    else
      g.AddTriangles({a, b, c, d}, {0, 1, 2, 0, 2, 3});
    ASSERT_TRUE(world.BuildFrom(g, NavSettings{})) << world.lastError();
    EXPECT_EQ(PathStatus({1, 0, 1}, {9, 0, 9}), NavMeshPathStatus::PathComplete);
  }
  NavGeometryBuilder g;
  Quaternion turn = Quaternion::Euler(0, 45, 0);
  g.AddBox({0, -0.1f, 0}, {10, 0.2f, 2}, turn);
  ASSERT_TRUE(world.BuildFrom(g, NavSettings{})) << world.lastError();
  Vector3 along = turn * Vector3::Right(), across = turn * Vector3::Forward();
  EXPECT_EQ(PathStatus(along * -4, along * 4), NavMeshPathStatus::PathComplete);
  EXPECT_EQ(PathStatus(along * -4, across * 3), NavMeshPathStatus::PathInvalid);
}

TEST_F(NavBuildTest, BadGeometryIsRefusedWithTheReason) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    std::function<void(NavGeometryBuilder&)> add;
    const char* message;
  };
  const Case cases[] = {
      {"nothing", [](NavGeometryBuilder&) {}, "no nav geometry"},
      {"NaN centre",
       [&](NavGeometryBuilder& g) {
         g.AddBox({nan, 0, 0}, {1, 1, 1});
       },
       "box 0: center"},
      {"flat box",
       [](NavGeometryBuilder& g) {
         g.AddBox({0, 0, 0}, {1, 1, 1});
         g.AddBox({0, 0, 0}, {1, 0, 1});
       },
       "box 1: size"},
      {"index out of range",
       [](NavGeometryBuilder& g) {
         g.AddTriangles({{0, 0, 0}, {1, 0, 0}}, {0, 1, 2});
       },
       "index 2 is outside the 2 vertices"},
      {"infinite corner",
       [](NavGeometryBuilder& g) {
         g.AddTriangle({0, 0, 0}, {1, 0, 0}, {0, 0, std::numeric_limits<float>::infinity()});
       },
       "triangle 0"},
      {"a level 50 km wide",
       [](NavGeometryBuilder& g) {
         g.AddBox({0, 0, 0}, {50000, 1, 50000});
       },
       "tiles"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NavGeometryBuilder g;
    c.add(g);
    EXPECT_FALSE(world.BuildFrom(g, NavSettings{}));
    EXPECT_THAT(world.lastError(), HasSubstr(c.message));
    EXPECT_FALSE(world.HasMesh());
  }
  // Settings given in code are checked as those from a scene file are.
  NavSettings zero;
  zero.agentRadius = 0;
  EXPECT_FALSE(world.BuildFrom(TwoRooms().geometry, zero));
  EXPECT_THAT(world.lastError(),
              HasSubstr("settings: \"agentRadius\" must lie between 0.05 and 5"));
}

TEST(NavSettingsTest, SceneKeysAreReadAndBadOnesNamed) {
  std::vector<std::string> problems;
  NavSettings s = NavSettings::FromJson(
      nlohmann::json::parse(R"({"agentRadius": 0.6, "agentHeight": 2.2, "agentMaxClimb": 0.3,
                                "agentMaxSlope": 30, "tileSize": 64})"),
      problems);
  EXPECT_TRUE(problems.empty());
  EXPECT_FLOAT_EQ(s.agentRadius, 0.6f);
  EXPECT_FLOAT_EQ(s.agentHeight, 2.2f);
  EXPECT_FLOAT_EQ(s.agentMaxClimb, 0.3f);
  EXPECT_FLOAT_EQ(s.agentMaxSlope, 30);
  EXPECT_EQ(s.tileSize, 64);
  EXPECT_FLOAT_EQ(s.EffectiveCellSize(), 0.15f);

  problems.clear();
  s = NavSettings::FromJson(nlohmann::json::parse(R"({"agentRadius": "wide", "agentSlope": 30,
                                "agentHeight": -1, "cellSize": 0.001, "agentMaxClimb": 3})"),
                            problems);
  EXPECT_THAT(
      problems,
      ::testing::UnorderedElementsAre(
          HasSubstr("\"agentRadius\" must be a number"), HasSubstr("unknown key \"agentSlope\""),
          HasSubstr("\"agentHeight\" must lie between 0.1 and 20"), HasSubstr("\"cellSize\""),
          HasSubstr("\"agentMaxClimb\" must be lower")));
  EXPECT_FLOAT_EQ(s.agentRadius, NavSettings{}.agentRadius);
  EXPECT_FLOAT_EQ(s.agentHeight, NavSettings{}.agentHeight);
  EXPECT_LT(s.agentMaxClimb, s.agentHeight);
  EXPECT_FLOAT_EQ(s.EffectiveCellSize(), 0.1f);

  problems.clear();
  NavSettings::FromJson(nlohmann::json::array(), problems);
  EXPECT_THAT(problems, ::testing::ElementsAre(HasSubstr("must be an object")));
}

}  // namespace
}  // namespace egress::nav::testing
