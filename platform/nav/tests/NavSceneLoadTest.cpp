#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/engine/tests/TestSupport.h"
#include "platform/nav/tests/NavTestSupport.h"

namespace egress::nav::testing {
namespace {

using ::testing::HasSubstr;

// Two rooms joined by a 1 m door at x = 8 (z 2.37..3.37); a crate that is not static
// stands in the door; an agent waits in the left room.
std::string SceneText(const std::string& settings, bool crateIsStatic = false) {
  return R"({"scene": "Rooms", "settings": )" + settings + R"(,
  "objects": [
    {"name": "Level", "static": true, "position": [8, 0, 3], "components": [
      {"type": "TestBoxes",
       "centers": [[0, -0.1, 0], [0, 1.25, -3], [0, 1.25, 3], [-8, 1.25, 0], [8, 1.25, 0],
                   [0, 1.25, -1.815], [0, 1.25, 1.685]],
       "sizes": [[16, 0.2, 6], [16, 2.5, 0.2], [16, 2.5, 0.2], [0.2, 2.5, 6], [0.2, 2.5, 6],
                 [0.2, 2.5, 2.37], [0.2, 2.5, 2.63]]}]},
    {"name": "Crate", "static": )" +
         std::string(crateIsStatic ? "true" : "false") + R"(, "position": [8, 0.5, 2.87],
     "components": [{"type": "TestBoxes", "centers": [[0, 0, 0]], "sizes": [[1, 1, 1]]}]},
    {"name": "Hidden", "static": true, "active": false, "position": [4, 0.5, 3],
     "components": [{"type": "TestBoxes", "centers": [[0, 0, 0]], "sizes": [[1, 1, 6]]}]},
    {"name": "Enemy", "position": [2, 0, 3], "components": [
      {"type": "NavMeshAgent", "speed": 5, "stoppingDistance": 0.25, "autoBraking": false,
       "avoidancePriority": 12, "radius": 0.35, "updateRotation": false}]}
  ]})";
}

class NavSceneTest : public ::testing::Test {
 protected:
  void Load(const std::string& text) {
    dir.Write("levels/Rooms.json", text);
    app.scenes().SetBuildList({"Rooms", "Empty"});
    ASSERT_TRUE(app.scenes().LoadScene("Rooms"));
  }
  NavMeshAgent* Enemy() {
    GameObject* o = app.Find("Enemy");
    return o ? o->GetComponent<NavMeshAgent>() : nullptr;
  }
  NavMeshPathStatus ThroughTheDoor() {
    NavMeshPath path;
    app.Service<NavigationWorld>().CalculatePath({2, 0, 3}, {14, 0, 3}, path);
    return path.status;
  }

  egress::testing::TempDir dir;
  App app{egress::testing::TestOptions(dir)};
};

// Loading the scene builds its mesh from its static geometry (the crate, not static, and
// the inactive block are left out), and the scene's agent is on it with its file's fields.
TEST_F(NavSceneTest, SceneLoadBuildsTheMeshAndPlacesItsAgents) {
  app.log().StartCapture();
  Load(SceneText(R"({"navigation": {"agentRadius": 0.4}})"));
  NavigationWorld& world = app.Service<NavigationWorld>();
  ASSERT_TRUE(world.HasMesh()) << world.lastError();
  EXPECT_EQ(ThroughTheDoor(), NavMeshPathStatus::PathComplete);

  NavMeshAgent* enemy = Enemy();
  ASSERT_NE(enemy, nullptr);
  EXPECT_TRUE(enemy->isOnNavMesh());
  EXPECT_FLOAT_EQ(enemy->speed, 5);
  EXPECT_FLOAT_EQ(enemy->stoppingDistance, 0.25f);
  EXPECT_FALSE(enemy->autoBraking);
  EXPECT_EQ(enemy->avoidancePriority, 12);
  EXPECT_FLOAT_EQ(enemy->radius, 0.35f);
  EXPECT_FALSE(enemy->updateRotation);
  EXPECT_TRUE(enemy->updatePosition);

  ASSERT_TRUE(enemy->SetDestination({14, 0, 3}));
  app.RunFor(4, 1.0 / 60);
  EXPECT_LT(enemy->remainingDistance(), 0.3f);
  EXPECT_GT(enemy->transform().position().x, 13);
  EXPECT_FALSE(app.log().Contains("navigation"));
}

// The scene's settings decide the agent size: agents of 0.6 m radius do not fit the 1 m
// door. A static crate in the door closes it as well.
TEST_F(NavSceneTest, SceneSettingsAndStaticFlagsShapeTheMesh) {
  Load(SceneText(R"({"navigation": {"agentRadius": 0.6}})"));
  EXPECT_FLOAT_EQ(app.Service<NavigationWorld>().settings().agentRadius, 0.6f);
  EXPECT_EQ(ThroughTheDoor(), NavMeshPathStatus::PathPartial);

  Load(SceneText("{}", /*crateIsStatic=*/true));
  EXPECT_FLOAT_EQ(app.Service<NavigationWorld>().settings().agentRadius, 0.4f);
  EXPECT_EQ(ThroughTheDoor(), NavMeshPathStatus::PathPartial);
}

// The same rooms of static box colliders: solid ones are geometry; a trigger in the door,
// or a box on an object that is not static, leaves it open; a static solid box shuts it.
std::string ColliderRooms(const std::string& inTheDoor) {
  std::string boxes;
  const char* pieces[][2] = {
      {"[8, -0.1, 3]", "[16, 0.2, 6]"},        {"[8, 1.25, 0]", "[16, 2.5, 0.2]"},
      {"[8, 1.25, 6]", "[16, 2.5, 0.2]"},      {"[0, 1.25, 3]", "[0.2, 2.5, 6]"},
      {"[16, 1.25, 3]", "[0.2, 2.5, 6]"},      {"[8, 1.25, 1.185]", "[0.2, 2.5, 2.37]"},
      {"[8, 1.25, 4.685]", "[0.2, 2.5, 2.63]"}};
  for (auto& piece : pieces)
    boxes += std::string(R"({"name": "Piece", "static": true, "position": )") + piece[0] +
             R"(, "components": [{"type": "BoxCollider", "size": )" + piece[1] + "}]},";
  return R"({"scene": "Rooms", "objects": [)" + boxes + inTheDoor + "]}";
}

TEST_F(NavSceneTest, SolidBoxCollidersOfStaticObjectsAreItsGeometry) {
  struct Case {
    const char* what;
    std::string inTheDoor;
    NavMeshPathStatus expected;
  };
  const std::string door = R"("position": [8, 1, 2.87], "components": [{"type": "BoxCollider", )";
  const Case cases[] = {
      {"nothing", R"({"name": "Air"})", NavMeshPathStatus::PathComplete},
      {"a trigger", R"({"name": "Zone", "static": true, )" + door + R"("isTrigger": true}]})",
       NavMeshPathStatus::PathComplete},
      {"a moving crate", R"({"name": "Crate", )" + door + R"("size": [1, 2, 1]}]})",
       NavMeshPathStatus::PathComplete},
      {"a static block", R"({"name": "Block", "static": true, )" + door + R"("size": [1, 2, 1]}]})",
       NavMeshPathStatus::PathPartial},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Load(ColliderRooms(c.inTheDoor));
    ASSERT_TRUE(app.Service<NavigationWorld>().HasMesh());
    EXPECT_EQ(ThroughTheDoor(), c.expected);
  }
}

// Bad navigation settings are logged with the scene and key; the mesh is built with the
// defaults for those keys.
TEST_F(NavSceneTest, BadSettingsAreNamedAndDefaultsUsed) {
  app.log().StartCapture();
  Load(SceneText(R"({"navigation": {"agentRadius": "wide", "agentHieght": 2}})"));
  EXPECT_TRUE(
      app.log().Contains("Scene 'Rooms': settings.navigation: \"agentRadius\" must be a number"));
  EXPECT_TRUE(app.log().Contains("unknown key \"agentHieght\""));
  EXPECT_FLOAT_EQ(app.Service<NavigationWorld>().settings().agentRadius, 0.4f);
  EXPECT_EQ(ThroughTheDoor(), NavMeshPathStatus::PathComplete);
}

// The next scene's agents are put down on the next scene's mesh only: an agent standing
// where the last scene had a wall stays where its file puts it.
TEST_F(NavSceneTest, AgentsOfTheNextSceneAreNotPutOnTheLastMesh) {
  Load(SceneText("{}"));
  ASSERT_TRUE(app.Service<NavigationWorld>().HasMesh());
  dir.Write("levels/Empty.json", R"({"scene": "Empty", "objects": [
      {"name": "Hall", "static": true, "components": [
        {"type": "TestBoxes", "centers": [[8, -0.1, 3]], "sizes": [[16, 0.2, 6]]}]},
      {"name": "Enemy", "position": [8, 0, 1], "components": [{"type": "NavMeshAgent"}]}]})");
  ASSERT_TRUE(app.scenes().LoadScene("Empty"));
  ASSERT_NE(Enemy(), nullptr);
  EXPECT_TRUE(Enemy()->isOnNavMesh());
  EXPECT_LT(Flat(Enemy()->transform().position(), {8, 0, 1}), 0.01)
      << Enemy()->transform().position();
}

// A gatherer of the game's own replaces the static-object one at the next load; a scene
// without geometry has no mesh and its agents stay off it.
TEST_F(NavSceneTest, GathererIsPluggableAndEmptyScenesHaveNoMesh) {
  NavigationWorld& world = app.Service<NavigationWorld>();
  int calls = 0;
  world.SetGatherer([&](App& a, NavGeometryBuilder& g) {
    ++calls;
    NavigationWorld::GatherStaticGeometry(a, g);
    g.AddBox({8, 0.5f, 2.87f}, {1, 1, 1});  // the crate after all
  });
  Load(SceneText("{}"));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(ThroughTheDoor(), NavMeshPathStatus::PathPartial);

  world.SetGatherer({});
  dir.Write("levels/Empty.json",
            R"({"scene": "Empty", "objects": [{"name": "Enemy", "components": [
                  {"type": "NavMeshAgent"}]}]})");
  ASSERT_TRUE(app.scenes().LoadScene("Empty"));
  EXPECT_FALSE(world.HasMesh());
  ASSERT_NE(Enemy(), nullptr);
  EXPECT_FALSE(Enemy()->isOnNavMesh());
  EXPECT_FALSE(Enemy()->SetDestination({1, 0, 1}));
  app.RunFor(0.2, 1.0 / 60);
}

}  // namespace
}  // namespace egress::nav::testing
