#include <cmath>

#include "platform/physics/tests/PhysicsTestSupport.h"

namespace egress::physics::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class NotificationTest : public PhysicsTest {
 protected:
  // A ball of radius 0.5 on a kinematic body: the character walking through zones.
  SphereCollider* Walker(Vector3 at) {
    SphereCollider* ball = Sphere("Walker", at);
    ball->gameObject().AddComponent<Rigidbody>()->isKinematic = true;
    Listen(&ball->gameObject(), "walker");
    return ball;
  }
  BoxCollider* Zone(const std::string& name, Vector3 at, const std::string& label) {
    BoxCollider* zone = Box(name, at, {2, 2, 2});
    zone->set_isTrigger(true);
    Listen(&zone->gameObject(), label);
    return zone;
  }
  void MoveTo(Collider* c, Vector3 at) { c->transform().set_position(at); }
  std::vector<std::string> Take() {
    auto lines = journal.lines;
    journal.Clear();
    return lines;
  }
};

TEST_F(NotificationTest, TriggerEnterStayExitAsABodyWalksThrough) {
  Zone("Zone", {0, 0, 5}, "zone");  // spans z 4 to 6
  SphereCollider* walker = Walker({0, 0, 0.25f});
  // One step per half metre: the ball overlaps from z = 3.75 to 6.25.
  std::vector<std::string> heard;
  for (float z = 0.25f; z < 7.5f; z += 0.5f) {
    MoveTo(walker, {0, 0, z});
    Step();
    for (auto& line : Take())
      heard.push_back(line);
  }
  std::vector<std::string> expected = {"zone.TriggerEnter.Walker", "walker.TriggerEnter.Zone"};
  for (int i = 0; i < 5; ++i) {
    expected.push_back("zone.TriggerStay.Walker");
    expected.push_back("walker.TriggerStay.Zone");
  }
  expected.push_back("zone.TriggerExit.Walker");
  expected.push_back("walker.TriggerExit.Zone");
  EXPECT_EQ(heard, expected);
}

TEST_F(NotificationTest, SwitchingAColliderOffAndOnReportsExitAtOnceAndEnterAgain) {
  BoxCollider* zone = Zone("Zone", {0, 0, 0}, "zone");
  SphereCollider* walker = Walker({0, 0, 0});
  Step();
  EXPECT_THAT(Take(), ElementsAre("zone.TriggerEnter.Walker", "walker.TriggerEnter.Zone"));

  zone->set_enabled(false);  // heard at once, not at the next step
  EXPECT_THAT(Take(), ElementsAre("zone.TriggerExit.Walker", "walker.TriggerExit.Zone"));
  Step();
  EXPECT_THAT(Take(), IsEmpty());
  zone->set_enabled(true);
  EXPECT_THAT(Take(), IsEmpty());
  Step();
  EXPECT_THAT(Take(), ElementsAre("zone.TriggerEnter.Walker", "walker.TriggerEnter.Zone"));

  // Off and on between two steps: an exit, then a fresh enter.
  walker->set_enabled(false);
  walker->set_enabled(true);
  Step();
  EXPECT_THAT(Take(), ElementsAre("zone.TriggerExit.Walker", "walker.TriggerExit.Zone",
                                  "zone.TriggerEnter.Walker", "walker.TriggerEnter.Zone"));

  // A deactivated object says nothing itself; the other side hears it leave.
  walker->gameObject().SetActive(false);
  EXPECT_THAT(Take(), ElementsAre("zone.TriggerExit.Walker"));
  walker->gameObject().SetActive(true);
  Step();
  EXPECT_THAT(Take(), ElementsAre("zone.TriggerEnter.Walker", "walker.TriggerEnter.Zone"));

  // So does a destroyed one, at the end of the frame it is destroyed in.
  app.Destroy(&walker->gameObject());
  EXPECT_THAT(Take(), ElementsAre("zone.TriggerExit.Walker"));
  Step();
  EXPECT_THAT(Take(), IsEmpty());
}

TEST_F(NotificationTest, ExitsComeBeforeEntersInOneStep) {
  // Two zones side by side; the walker jumps from one into the other in one step, and the
  // second zone was made first, so its pair comes first in joining order.
  Zone("Second", {0, 0, 10}, "second");
  Zone("First", {0, 0, 0}, "first");
  SphereCollider* walker = Walker({0, 0, 0});
  Step();
  Take();
  MoveTo(walker, {0, 0, 10});
  Step();
  EXPECT_THAT(Take(), ElementsAre("first.TriggerExit.Walker", "walker.TriggerExit.First",
                                  "second.TriggerEnter.Walker", "walker.TriggerEnter.Second"));
}

// Which kinds of collider report when they overlap.
enum class Kind { Static, StaticTrigger, Kinematic, KinematicTrigger, Dynamic, DynamicTrigger };
struct PairCase {
  Kind a, b;
  const char* expected;  // "", "Trigger" or "Collision"
};

class PairRuleTest : public NotificationTest, public ::testing::WithParamInterface<PairCase> {
 protected:
  void Make(const std::string& name, Kind kind, Vector3 at) {
    BoxCollider* box = Box(name, at);
    box->set_isTrigger(kind == Kind::StaticTrigger || kind == Kind::KinematicTrigger ||
                       kind == Kind::DynamicTrigger);
    if (kind != Kind::Static && kind != Kind::StaticTrigger) {
      auto* body = box->gameObject().AddComponent<Rigidbody>();
      body->isKinematic = kind == Kind::Kinematic || kind == Kind::KinematicTrigger;
      body->useGravity = false;
    }
    Listen(&box->gameObject(), name);
  }
};

TEST_P(PairRuleTest, ReportsOnlyTheDocumentedPairs) {
  const PairCase& c = GetParam();
  Make("A", c.a, {0, 0, 0});
  Make("B", c.b, {0, 0.9f, 0});
  Step();
  std::string expected = c.expected;
  if (expected.empty()) {
    EXPECT_THAT(Take(), IsEmpty());
  } else {
    EXPECT_THAT(Take(), ElementsAre("A." + expected + "Enter.B", "B." + expected + "Enter.A"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PairRuleTest,
    ::testing::Values(PairCase{Kind::Static, Kind::Static, ""},
                      PairCase{Kind::StaticTrigger, Kind::Static, ""},
                      PairCase{Kind::StaticTrigger, Kind::StaticTrigger, ""},
                      PairCase{Kind::StaticTrigger, Kind::Kinematic, "Trigger"},
                      PairCase{Kind::StaticTrigger, Kind::Dynamic, "Trigger"},
                      PairCase{Kind::KinematicTrigger, Kind::Static, "Trigger"},
                      PairCase{Kind::KinematicTrigger, Kind::KinematicTrigger, "Trigger"},
                      PairCase{Kind::DynamicTrigger, Kind::Static, "Trigger"},
                      PairCase{Kind::Static, Kind::Kinematic, ""},
                      PairCase{Kind::Kinematic, Kind::Kinematic, ""},
                      PairCase{Kind::Static, Kind::Dynamic, "Collision"},
                      PairCase{Kind::Kinematic, Kind::Dynamic, "Collision"},
                      PairCase{Kind::Dynamic, Kind::Dynamic, "Collision"}));

// A trigger on a kinematic body at the origin and a static solid beside it along +x, the
// gap between their surfaces 2 cm either way, and 1 mm apart or 3 mm into each other: the
// pair reports exactly when they overlap. A box's volume reaches its sharp edges: the
// upright edge of a turned cube 3 mm in is inside, though the rounded cores that Bullet's
// convex tests see (1 cm in from the edges) are still 1 mm apart there.
enum class Shape { Ball, Cube, TurnedCube, Pillar, LyingPillar };
struct ShapeCase {
  Shape trigger, solid;
};

class TriggerShapeTest : public NotificationTest, public ::testing::WithParamInterface<ShapeCase> {
 protected:
  Collider* Make(const std::string& name, Shape shape, Vector3 at) {
    Collider* c = nullptr;
    switch (shape) {
      case Shape::Ball:
        c = Sphere(name, at, 0.5f);
        break;
      case Shape::Cube:
        c = Box(name, at);
        break;
      case Shape::TurnedCube:
        c = Box(name, at, Vector3::One(), Quaternion::Euler(0, 45, 0));
        break;
      case Shape::Pillar:
        c = Capsule(name, at, 0.5f, 2);
        break;
      case Shape::LyingPillar:
        c = Capsule(name, at, 0.5f, 2, 0);
        break;  // a cap faces +x
    }
    Listen(&c->gameObject(), name);
    return c;
  }
  // How far the surface reaches along x from the centre (a turned cube: its upright edge).
  float Reach(Shape shape) {
    if (shape == Shape::TurnedCube) return 0.5f * std::sqrt(2.0f);
    return shape == Shape::LyingPillar ? 1.0f : 0.5f;
  }
};

TEST_P(TriggerShapeTest, EntersOnlyWhenTheShapesOverlap) {
  const ShapeCase& c = GetParam();
  for (float gap : {0.02f, 0.001f, -0.003f, -0.02f}) {
    SCOPED_TRACE(gap);
    journal.Clear();
    float x = Reach(c.trigger) + Reach(c.solid) + gap;
    Collider* zone = Make("Zone", c.trigger, {0, 0, 0});
    zone->set_isTrigger(true);
    zone->gameObject().AddComponent<Rigidbody>()->isKinematic = true;
    Collider* solid = Make("Solid", c.solid, {x, 0, 0});
    Step(2);
    if (gap > 0) {
      EXPECT_THAT(Take(), IsEmpty());
    } else {
      auto heard = Take();
      ASSERT_GE(heard.size(), 2u);
      EXPECT_THAT(std::vector<std::string>(heard.begin(), heard.begin() + 2),
                  ElementsAre("Zone.TriggerEnter.Solid", "Solid.TriggerEnter.Zone"));
    }
    app.Destroy(&zone->gameObject());
    app.Destroy(&solid->gameObject());
    Step();
    Take();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, TriggerShapeTest,
    ::testing::Values(
        ShapeCase{Shape::Ball, Shape::Ball}, ShapeCase{Shape::Ball, Shape::Cube},
        ShapeCase{Shape::Ball, Shape::TurnedCube}, ShapeCase{Shape::Ball, Shape::Pillar},
        ShapeCase{Shape::Ball, Shape::LyingPillar}, ShapeCase{Shape::Cube, Shape::Ball},
        ShapeCase{Shape::TurnedCube, Shape::Ball}, ShapeCase{Shape::Pillar, Shape::Ball},
        ShapeCase{Shape::Cube, Shape::Cube}, ShapeCase{Shape::Cube, Shape::TurnedCube},
        ShapeCase{Shape::Pillar, Shape::Cube}, ShapeCase{Shape::LyingPillar, Shape::TurnedCube},
        ShapeCase{Shape::Pillar, Shape::TurnedCube},
        ShapeCase{Shape::TurnedCube, Shape::LyingPillar}, ShapeCase{Shape::Pillar, Shape::Pillar}));

TEST_F(NotificationTest, CollidersOfOneBodyNeverReportToEachOther) {
  GameObject* body = Object("Body", {0, 0, 0});
  body->AddComponent<Rigidbody>()->useGravity = false;
  body->AddComponent<BoxCollider>();
  GameObject* hitbox = app.CreateObject("Hitbox");
  hitbox->transform().SetParent(&body->transform(), false);
  auto* zone = hitbox->AddComponent<SphereCollider>();
  zone->set_isTrigger(true);
  Listen(body, "body");
  Listen(hitbox, "hitbox");
  Step(3);
  EXPECT_THAT(Take(), IsEmpty());
  // A static wall that the hitbox overlaps: the hitbox hears it, and so does the body's
  // object, which its collider belongs to.
  Box("Wall", {0, 0, 0.45f})->set_size({3, 3, 0.2f});
  Step();
  EXPECT_THAT(Take(), ElementsAre("body.CollisionEnter.Wall", "hitbox.TriggerEnter.Wall",
                                  "body.TriggerEnter.Wall"));
}

TEST_F(NotificationTest, ListenersAddedOrRemovedDuringAContactHearFromTheNextStep) {
  Zone("Zone", {0, 0, 0}, "zone");
  SphereCollider* walker = Sphere("Walker", {0, 0, 0});
  walker->gameObject().AddComponent<Rigidbody>()->isKinematic = true;
  Step();
  EXPECT_THAT(Take(), ElementsAre("zone.TriggerEnter.Walker"));
  Listener* late = Listen(&walker->gameObject(), "late");
  Step();
  EXPECT_THAT(Take(), ElementsAre("zone.TriggerStay.Walker", "late.TriggerStay.Zone"));
  Listener* second = Listen(&walker->gameObject(), "second");
  app.Destroy(late);
  Step();  // the destroyed one is gone by the end of the frame it was destroyed in
  EXPECT_THAT(Take(), ElementsAre("zone.TriggerStay.Walker", "second.TriggerStay.Zone"));
  second->set_enabled(false);
  Step();
  EXPECT_THAT(Take(), ElementsAre("zone.TriggerStay.Walker"));
}

// Hears only a trigger's enter and exit, as a player's own listener does for the big zones
// that move with it.
class EnterExitListener : public Component, public CollisionListener {
 public:
  Journal* journal = nullptr;
  void OnTriggerEnter(Collider& other) override { journal->Add("avatar.Enter." + Name(other)); }
  void OnTriggerExit(Collider& other) override { journal->Add("avatar.Exit." + Name(other)); }

 private:
  static std::string Name(Collider& other) { return other.gameObject().name(); }
};

// A 6 m zone on a player's body among walls that listen to nothing: the world stops telling
// stays nobody handles, and every enter, exit and stay a listener handles still comes, also
// for a listener added later.
TEST_F(NotificationTest, StaysThatNoListenerHandlesAreNotToldButEveryOtherNoticeIs) {
  GameObject* avatar = Object("Avatar", {0, 0, 0});
  avatar->AddComponent<Rigidbody>()->isKinematic = true;
  auto* own = avatar->AddComponent<EnterExitListener>();
  own->journal = &journal;
  GameObject* scanner = app.CreateObject("Scanner");
  scanner->transform().SetParent(&avatar->transform(), false);
  auto* zone = scanner->AddComponent<SphereCollider>();
  zone->set_radius(6);
  zone->set_isTrigger(true);
  // Wall i spans x from 2.5 i - 0.75 to 2.5 i + 0.75, 2.9 m to 3.1 m beside the path.
  for (int i = 0; i < 8; ++i)
    Box("Wall" + std::to_string(i), {2.5f * static_cast<float>(i), 0, 3})
        ->set_size({1.5f, 3, 0.2f});
  Listen(&Box("Door", {4, 0, -3})->gameObject(), "door");

  Step();
  EXPECT_THAT(Take(), ElementsAre("avatar.Enter.Wall0", "avatar.Enter.Wall1", "avatar.Enter.Wall2",
                                  "avatar.Enter.Door", "door.TriggerEnter.Scanner"));
  Step(3);
  EXPECT_THAT(Take(), ElementsAre("door.TriggerStay.Scanner", "door.TriggerStay.Scanner",
                                  "door.TriggerStay.Scanner"));
  EXPECT_FALSE(own->HearsStays(true)) << "told one, and its class handles none";
  EXPECT_TRUE(own->HearsStays(false)) << "it was never told a solid pair's stay";

  // Walking on: the wall behind it ends, those ahead begin, the door's stays go on.
  avatar->transform().set_position({7, 0, 0});
  Step();
  EXPECT_THAT(Take(), ElementsAre("avatar.Exit.Wall0", "avatar.Enter.Wall3", "avatar.Enter.Wall4",
                                  "avatar.Enter.Wall5", "door.TriggerStay.Scanner"));

  // Listeners that handle stays, added to a wall and to the avatar, hear them from the next
  // step on.
  Listen(app.Find("Wall4"), "wall4");
  Step();
  EXPECT_THAT(Take(), ElementsAre("wall4.TriggerStay.Scanner", "door.TriggerStay.Scanner"));
  Listen(avatar, "avatar");
  Step();
  EXPECT_THAT(Take(), ElementsAre("avatar.TriggerStay.Wall1", "avatar.TriggerStay.Wall2",
                                  "avatar.TriggerStay.Wall3", "avatar.TriggerStay.Wall4",
                                  "wall4.TriggerStay.Scanner", "avatar.TriggerStay.Wall5",
                                  "avatar.TriggerStay.Door", "door.TriggerStay.Scanner"));

  zone->set_enabled(false);
  std::vector<std::string> ended = Take();
  for (const char* line : {"avatar.Exit.Wall1", "avatar.TriggerExit.Wall5", "avatar.Exit.Door",
                           "wall4.TriggerExit.Scanner", "door.TriggerExit.Scanner"})
    EXPECT_THAT(ended, ::testing::Contains(line));
  EXPECT_EQ(ended.size(), 2u * 6 + 2);
}

TEST_F(NotificationTest, TheLayerMatrixKeepsLayersApart) {
  BoxCollider* zone = Zone("Zone", {0, 0, 0}, "zone");
  zone->gameObject().set_layer(layers::Enemy);
  SphereCollider* walker = Walker({0, 0, 0});
  walker->gameObject().set_layer(layers::Character);
  world().IgnoreLayerCollision(layers::Enemy, layers::Character);
  EXPECT_TRUE(world().GetIgnoreLayerCollision(layers::Character, layers::Enemy));
  EXPECT_FALSE(world().GetIgnoreLayerCollision(layers::Character, layers::Default));
  Step(2);
  EXPECT_THAT(Take(), IsEmpty());
  world().IgnoreLayerCollision(layers::Character, layers::Enemy, false);
  Step();
  EXPECT_THAT(Take(), ElementsAre("zone.TriggerEnter.Walker", "walker.TriggerEnter.Zone"));
  // Kept apart while touching: the pair ends at the next step.
  world().IgnoreLayerCollision(layers::Enemy, layers::Character);
  Step();
  EXPECT_THAT(Take(), ElementsAre("zone.TriggerExit.Walker", "walker.TriggerExit.Zone"));
  // Moving the walker to another layer brings the zone back.
  walker->gameObject().set_layer(layers::Default);
  Step();
  EXPECT_THAT(Take(), ElementsAre("zone.TriggerEnter.Walker", "walker.TriggerEnter.Zone"));

  app.log().StartCapture();
  world().IgnoreLayerCollision(40, layers::Default);
  EXPECT_TRUE(app.log().Contains("no layer 40"));
}

TEST_F(NotificationTest, IgnoredLayersFallThroughEachOther) {
  Box("Floor", {0, -0.5f, 0}, {10, 1, 10})->gameObject().set_layer(layers::Water);
  SphereCollider* ball = Sphere("Ball", {0, 1, 0});
  ball->gameObject().AddComponent<Rigidbody>();
  world().IgnoreLayerCollision(layers::Water, layers::Default);
  app.RunFor(1.0, 0.02);
  EXPECT_LT(ball->transform().position().y, -2.0f);
  world().IgnoreLayerCollision(layers::Water, layers::Default, false);
  ball->transform().set_position({0, 1, 0});
  app.RunFor(1.0, 0.02);
  EXPECT_NEAR(ball->transform().position().y, 0.5f, 0.02f);
}

// Switches the other side off as soon as it enters.
class Bouncer : public Component, public CollisionListener {
 public:
  void OnTriggerEnter(Collider& other) override { other.set_enabled(false); }
};

TEST_F(NotificationTest, ListenersMaySwitchCollidersOffWhileBeingTold) {
  BoxCollider* zone = Zone("Zone", {0, 0, 0}, "zone");
  zone->gameObject().AddComponent<Bouncer>();
  Walker({0, 0, 0});
  Step();
  EXPECT_THAT(Take(), ElementsAre("zone.TriggerEnter.Walker", "walker.TriggerEnter.Zone",
                                  "zone.TriggerExit.Walker", "walker.TriggerExit.Zone"));
  Step();
  EXPECT_THAT(Take(), IsEmpty());
}

// Destroys the other side's object at once.
class Crusher : public Component, public CollisionListener {
 public:
  void OnTriggerEnter(Collider& other) override { app().DestroyImmediate(&other.gameObject()); }
};

TEST_F(NotificationTest, ListenersMayDestroyTheOtherSideWhileBeingTold) {
  BoxCollider* zone = Zone("Zone", {0, 0, 0}, "zone");
  zone->gameObject().AddComponent<Crusher>();
  Walker({0, 0, 0});
  Walker({0, 0, 0.5f})->gameObject().set_name("Second");
  Step();
  // The destroyed side hears nothing; the exits wait behind what was already queued.
  EXPECT_THAT(Take(), ElementsAre("zone.TriggerEnter.Walker", "zone.TriggerEnter.Second",
                                  "zone.TriggerExit.Walker", "zone.TriggerExit.Second"));
  EXPECT_EQ(app.Find("Walker"), nullptr);
}

TEST_F(NotificationTest, ABodyAddedOrRemovedAtRunTimeChangesWhatReports) {
  Zone("Zone", {0, 0, 0}, "zone");
  BoxCollider* prop = Box("Prop", {0, 0, 0}, {0.5f, 0.5f, 0.5f});
  Step();
  EXPECT_THAT(Take(), IsEmpty());  // two static colliders
  auto* body = prop->gameObject().AddComponent<Rigidbody>();
  body->isKinematic = true;
  Step();
  EXPECT_THAT(Take(), ElementsAre("zone.TriggerEnter.Prop"));
  app.Destroy(body);
  EXPECT_THAT(Take(), ElementsAre("zone.TriggerExit.Prop"));
  Step();
  EXPECT_THAT(Take(), IsEmpty());
  EXPECT_EQ(prop->attachedRigidbody(), nullptr);
}

TEST_F(NotificationTest, TurningATriggerSolidEndsTheTriggerPair) {
  // A door swings: it is a trigger while it moves and solid again afterwards.
  BoxCollider* door = Zone("Door", {0, 0, 0}, "door");
  Sphere("Ball", {0, 1.4f, 0})->gameObject().AddComponent<Rigidbody>()->useGravity = false;
  Step();
  EXPECT_THAT(Take(), ElementsAre("door.TriggerEnter.Ball"));
  door->set_isTrigger(false);
  Step();
  EXPECT_THAT(Take(), ElementsAre("door.TriggerExit.Ball", "door.CollisionEnter.Ball"));
}

}  // namespace
}  // namespace egress::physics::testing
