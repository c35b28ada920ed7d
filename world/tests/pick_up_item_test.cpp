#include <gtest/gtest.h>

#include "platform/engine/tests/TestSupport.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Outline.h"
#include "world/PickUpItem.h"
#include "world/StonePickUpTrigger.h"

namespace egress::world {
namespace {

using testing::TempDir;
using testing::TestOptions;

// A floor, a drawer's bottom on it, a player's body and a monster's (kinematic boxes), a
// teacher's desk, a player's outliner zone; things are dropped onto them from above.
constexpr const char* Room = R"({"scene": "Room", "objects": [
  {"name": "Floor", "static": true, "position": [0, -0.1, 0],
   "components": [{"type": "BoxCollider", "size": [40, 0.2, 40]}]},
  {"name": "Drawer", "position": [0, 0.5, 0],
   "components": [{"type": "BoxCollider", "size": [1, 0.1, 1]},
                  {"type": "Rigidbody", "isKinematic": true}]},
  {"name": "Avatar", "tag": "Player", "position": [5, 0.5, 0],
   "components": [{"type": "Rigidbody", "isKinematic": true}],
   "children": [{"name": "Body", "components": [{"type": "BoxCollider", "size": [1, 1, 1]}]}]},
  {"name": "Monster", "tag": "EnemyAI", "position": [10, 0.5, 0],
   "components": [{"type": "BoxCollider", "size": [1, 1, 1]},
                  {"type": "Rigidbody", "isKinematic": true}]},
  {"name": "Teacher_Desk", "position": [15, 0.5, 0],
   "components": [{"type": "BoxCollider", "size": [1, 1, 1]},
                  {"type": "Rigidbody", "isKinematic": true}]},
  {"name": "OutlinerZone", "tag": "Outliner", "position": [-20, 1, 0],
   "components": [{"type": "SphereCollider", "isTrigger": true, "radius": 1},
                  {"type": "Rigidbody", "isKinematic": true}]}
]})";

class Items : public ::testing::Test {
 protected:
  TempDir dir;
  std::unique_ptr<App> app;

  void SetUp() override {
    dir.Write("levels/build_list.json", R"({"scenes": ["Room"]})");
    dir.Write("levels/Room.json", Room);
    app = std::make_unique<App>(TestOptions(dir));
    ASSERT_TRUE(app->scenes().LoadScene("Room"));
    app->Step(0.02);
  }
  // A dynamic box dropped with a component of type T at a point.
  template <class T>
  T& Drop(const char* name, Vector3 at) {
    GameObject* o = app->CreateObject(name);
    o->transform().set_position(at);
    o->AddComponent<physics::BoxCollider>()->set_size({0.2f, 0.2f, 0.2f});
    o->AddComponent<physics::Rigidbody>();
    return *o->AddComponent<T>();
  }
  void Fall() {
    for (int i = 0; i < 100; ++i)
      app->Step(0.02);
  }
  static bool Solid(const GameObject& o) {
    return !o.GetComponent<physics::BoxCollider>()->isTrigger();
  }
  static std::string ParentOf(const Component& c) {
    const GameObject* up = c.gameObject().parent();
    return up ? up->name() : "none";
  }
};

// What an item sticks to: the first thing it lands on, but never a player or a monster; a
// stone pile never keeps to the teacher's desk. Where it did not stick, it falls to the
// floor when what holds it up goes away, and sticks there.
TEST_F(Items, AnItemSticksToWhatItLandsOnButNeverToAPlayerOrMonster) {
  struct Case {
    const char* what;
    const char* under;
    const char* item;   // what a PickUpItem sticks to ("none": it lies loose)
    const char* stone;  // the same for a StonePickUpTrigger
  };
  const Case cases[] = {
      {"into a drawer", "Drawer", "Drawer", "Drawer"},
      {"onto a player", "Avatar", "none", "none"},
      {"onto a monster", "Monster", "none", "none"},
      {"onto the teacher's desk", "Teacher_Desk", "Teacher_Desk", "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameObject* under = app->Find(c.under);
    Vector3 top = under->transform().position() + Vector3{0, 0.8f, 0};
    auto& item = Drop<PickUpItem>("Item", top);
    auto& stone = Drop<StonePickUpTrigger>("Stones", top + Vector3{0.3f, 0, 0});
    Fall();
    EXPECT_EQ(ParentOf(item), c.item);
    EXPECT_EQ(item.parented, ParentOf(item) != "none");
    EXPECT_EQ(Solid(item.gameObject()), !item.parented) << "a stuck item is no longer solid";
    EXPECT_EQ(item.GetComponent<physics::Rigidbody>()->isKinematic, item.parented);
    EXPECT_EQ(ParentOf(stone), c.stone);
    EXPECT_TRUE(Solid(stone.gameObject())) << "a stone pile keeps its collider";

    Vector3 was = under->transform().position();
    under->transform().set_position(was + Vector3{0, -5, 0});
    Fall();
    // What stuck went with its support; what lay loose is on the floor now.
    EXPECT_EQ(ParentOf(item), item.parented && std::string(c.item) != "none" ? c.item : "Floor");
    EXPECT_EQ(ParentOf(stone), std::string(c.stone) != "none" ? c.stone : "Floor");
    under->transform().set_position(was);
    app->Destroy(&item.gameObject());
    app->Destroy(&stone.gameObject());
    app->Step(0.02);
  }
}

TEST_F(Items, AnItemInADrawerMovesWithIt) {
  auto& item = Drop<PickUpItem>("Item", {0, 0.9f, 0});
  Fall();
  ASSERT_EQ(ParentOf(item), "Drawer");
  Vector3 before = item.transform().position();
  app->Find("Drawer")->transform().set_position({0, 0.5f, 0.4f});
  app->Step(0.02);
  EXPECT_NEAR(item.transform().position().z - before.z, 0.4f, 1e-4f);
}

// Each entry of a player's zone lights the item for 5 s; leaving switches it off at once.
TEST_F(Items, AnItemLightsUpWhileAPlayerComesNear) {
  GameObject* o = app->CreateObject("Coin");
  o->transform().set_position({-30, 1, 0});
  o->AddComponent<physics::BoxCollider>()->set_isTrigger(true);
  auto* outline = o->AddComponent<Outline>();
  o->AddComponent<PickUpItem>();
  GameObject* zone = app->Find("OutlinerZone");
  auto moveZone = [&](float x) {
    zone->transform().set_position({x, 1, 0});
    app->Step(0.02);
    app->Step(0.02);
  };
  moveZone(-30);
  EXPECT_TRUE(outline->highlighted());
  for (int i = 0; i < 260; ++i)
    app->Step(0.02);
  EXPECT_FALSE(outline->highlighted()) << "off 5 s after the zone came";
  moveZone(-20);
  moveZone(-30);
  EXPECT_TRUE(outline->highlighted());
  moveZone(-20);
  EXPECT_FALSE(outline->highlighted()) << "off as soon as the zone leaves";
}

// A pooled item goes on this device only, and the spawner that made it makes no more.
TEST_F(Items, DeSpawnEndsTheItemAndItsSpawner) {
  GameObject* spawner = app->CreateObject("JunkSpawner");
  auto& item = Drop<PickUpItem>("Stone", {-5, 1, 0});
  item.junkSpawner = spawner;
  Ref<GameObject> held(&item.gameObject());
  Ref<GameObject> spawnerRef(spawner);
  item.DeSpawn();
  app->Step(0.02);
  EXPECT_FALSE(held);
  EXPECT_FALSE(spawnerRef);
}

}  // namespace
}  // namespace egress::world
