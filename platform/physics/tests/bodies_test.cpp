/*
 * Checks how rigid bodies move, by running the simulation for a known time and comparing the
 * result with hand-worked mechanics. The tests cover throws, force modes, frozen axes, kinematic
 * switching and moves made from code, then the loading of body and collider fields from templates.
 * Tolerances are wide where stepping in 0.02 s slices differs from the exact formula, and tight
 * where a value must not change at all. The expected numbers depend on gravity of 9.81 downwards
 * and a default body mass of 1.
 */
#include <cmath>

#include "platform/engine/TemplateLibrary.h"
#include "platform/physics/tests/PhysicsTestSupport.h"

namespace egress::physics::testing {
namespace {

using ::testing::HasSubstr;

class BodyTest : public PhysicsTest {
 protected:
  // One unit thick and centred at -0.5, so its top face lies at y = 0 and a resting ball's centre
  // sits at its own radius.
  BoxCollider* Floor() { return Box("Floor", {0, -0.5f, 0}, {40, 1, 40}); }
  Rigidbody* Ball(Vector3 at, float radius = 0.1f) {
    SphereCollider* ball = Sphere("Stone", at, radius);
    return ball->gameObject().AddComponent<Rigidbody>();
  }
};

// Follows a throw from impulse to rest, then compares the stone's view of the impact with the
// floor's.
TEST_F(BodyTest, AThrownStoneFliesFallsAndReportsHittingTheFloor) {
  Listener* floor = Listen(&Floor()->gameObject(), "floor");
  Rigidbody* stone = Ball({0, 1.5f, 0});
  Listener* heard = Listen(&stone->gameObject(), "stone");
  // Three newton-seconds towards a point ahead and a little up, as a throw gives it.
  Vector3 aim = (Vector3{0, 2.5f, 2} - Vector3{0, 1.5f, 0}).Normalized();
  // The aim is (0, 1, 2) scaled to length 1, about (0, 0.447, 0.894). At mass 1 the impulse gives
  // about 1.34 upwards and 2.68 forwards.
  stone->AddForce(aim * 3.0f, ForceMode::Impulse);
  EXPECT_NEAR(stone->velocity().z, aim.z * 3.0f, 1e-4);  // an impulse acts at once

  Transform& t = stone->transform();
  float highest = 1.5f;
  double landedAt = -1;
  while (app.Time().time < 2.0) {
    Step();
    highest = std::max(highest, t.position().y);
    // Keeps only the first frame that has a collision, so later contacts can't move the landing
    // time. The value is a whole number of 0.02 s frames, which the 0.05 tolerance below allows
    // for.
    if (landedAt < 0 && !heard->collisions.empty()) landedAt = app.Time().time;
  }
  // It flew up and forward, then fell onto the floor under gravity.
  float vy = aim.y * 3, vz = aim.z * 3;
  // Peak height is the start plus vy² / 2g: 1.5 + 1.8 / 19.62, about 1.59.
  EXPECT_NEAR(highest, 1.5f + vy * vy / (2 * 9.81f), 0.02f);
  // The later root of the fall equation for a drop of 1.4, which is the start height of 1.5 less
  // the radius of 0.1, since the centre stops one radius above the floor. It comes to about 0.69
  // s.
  float flight = (vy + std::sqrt(vy * vy + 2 * 9.81f * 1.4f)) / 9.81f;
  EXPECT_NEAR(landedAt, flight, 0.05);
  EXPECT_NEAR(t.position().y, 0.1f, 0.01f);
  EXPECT_GT(t.position().z, vz * flight * 0.9f);

  // One enter for each side, however long it rolls on.
  ASSERT_EQ(heard->collisions.size(), 1u);
  ASSERT_EQ(floor->collisions.size(), 1u);
  const Collision& mine = heard->collisions[0];
  EXPECT_EQ(mine.gameObject()->name(), "Floor");
  // The floor has no body, so the stone sees a collider and an object but no rigidbody.
  EXPECT_EQ(mine.rigidbody, nullptr);
  EXPECT_LT(mine.relativeVelocity.y, -4.0f);  // falling onto it
  ASSERT_FALSE(mine.contacts.empty());
  EXPECT_NEAR(mine.contacts[0].normal.y, 1.0f, 1e-3);  // from the floor towards the stone
  EXPECT_NEAR(mine.contacts[0].point.y, 0.0f, 0.05f);
  // The same impact seen from the other side: relative velocity and normal both change sign,
  // because each is given from the point of view of the object that hears it. The impact speed is
  // about 5.4, well past the limit of 4.
  const Collision& theirs = floor->collisions[0];
  EXPECT_EQ(theirs.rigidbody, stone);
  EXPECT_GT(theirs.relativeVelocity.y, 4.0f);
  EXPECT_NEAR(theirs.contacts[0].normal.y, -1.0f, 1e-3);
  EXPECT_THAT(journal.With("stone.CollisionExit"), ::testing::IsEmpty());
}

// Normalizing a zero vector must give zero. A division by its length would put NaN into the
// velocity, and the position checks would fail.
TEST_F(BodyTest, AThrowWithoutDirectionJustFalls) {
  Floor();
  Rigidbody* stone = Ball({1, 1, 2});
  stone->AddForce(Vector3{0, 0, 0}.Normalized() * 3.0f, ForceMode::Impulse);
  // The 0.9 drop takes about 0.43 s, so one second leaves time to settle.
  app.RunFor(1.0, 0.02);
  EXPECT_NEAR(stone->transform().position().x, 1, 1e-4);
  EXPECT_NEAR(stone->transform().position().z, 2, 1e-4);
  EXPECT_NEAR(stone->transform().position().y, 0.1f, 0.01f);
}

// Impulse and Force are divided by mass while VelocityChange and Acceleration are not; Force and
// Acceleration are also scaled by the step time. A mass of 2 keeps the divided and undivided
// results apart.
TEST_F(BodyTest, ForceModesChangeVelocityByTheirRules) {
  struct Case {
    ForceMode mode;
    Vector3 push;
    float mass;
    float expectedVz;  // after one step
  };
  const Case cases[] = {
      {ForceMode::Impulse, {0, 0, 4}, 2, 2},
      {ForceMode::VelocityChange, {0, 0, 4}, 2, 4},
      {ForceMode::Force, {0, 0, 100}, 2, 1},         // 100 N / 2 kg for 0.02 s
      {ForceMode::Acceleration, {0, 0, 100}, 2, 2},  // 100 m/s² for 0.02 s
  };
  for (const Case& c : cases) {
    Rigidbody* body = Ball({0, 10, 0});
    // Fields are set before the first step, which is when they take effect.
    body->useGravity = false;
    body->mass = c.mass;
    body->AddForce(c.push, c.mode);
    Step();
    EXPECT_NEAR(body->velocity().z, c.expectedVz, 1e-3) << static_cast<int>(c.mode);
    // Each case starts at the same point, so the previous ball has to go first or the two would
    // overlap.
    app.DestroyImmediate(&body->gameObject());
  }
}

// Every row gets the same push and spin, so the table differs only in which axes may respond.
TEST_F(BodyTest, FrozenAxesStayFrozen) {
  struct Case {
    Freeze frozen;
    bool moves[3];  // x, y, z of position
    bool turns[3];  // about x, y, z
  };
  const Case cases[] = {
      {Freeze::None, {true, true, true}, {true, true, true}},
      {Freeze::PositionY, {true, false, true}, {true, true, true}},
      {Freeze::PositionX | Freeze::PositionZ, {false, true, false}, {true, true, true}},
      {Freeze::Position, {false, false, false}, {true, true, true}},
      {Freeze::Rotation, {true, true, true}, {false, false, false}},
      {Freeze::RotationY, {true, true, true}, {true, false, true}},
      {Freeze::All, {false, false, false}, {false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.frozen));
    BoxCollider* box = Box("Body", {0, 10, 0});
    auto* body = box->gameObject().AddComponent<Rigidbody>();
    body->constraints = c.frozen;
    // The push has to outrun gravity on y for the free rows: after 0.5 s, 3 upwards gives 1.5 of
    // rise less about 1.27 of fall. Changing the impulse or the time can bring that remainder
    // under the 0.1 threshold.
    body->AddForce({2, 3, 4}, ForceMode::Impulse);
    body->set_angularVelocity({1, 2, 3});
    app.RunFor(0.5, 0.02);
    body->set_velocity({1, 1, 1});  // setting a velocity leaves frozen axes alone too
    Step();
    Vector3 p = box->transform().position();
    Vector3 start{0, 10, 0};
    float moved[3] = {p.x - start.x, p.y - start.y, p.z - start.z};
    Vector3 w = body->angularVelocity();
    float spin[3] = {w.x, w.y, w.z};
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_EQ(std::abs(moved[axis]) > 0.1f, c.moves[axis]) << "axis " << axis;
      EXPECT_EQ(std::abs(spin[axis]) > 0.1f, c.turns[axis]) << "axis " << axis;
      // Frozen axes are held to no drift at all, not merely to less than the 0.1 used to detect
      // motion.
      if (!c.moves[axis]) {
        EXPECT_FLOAT_EQ(moved[axis], 0) << "axis " << axis;
      }
    }
    // Applies when all three turning axes are frozen. The RotationY row still turns about x and z,
    // so its orientation does change.
    if (IsFrozen(c.frozen, Freeze::Rotation)) {
      EXPECT_FLOAT_EQ(Quaternion::Angle(box->transform().rotation(), Quaternion::Identity()), 0);
    }
    app.DestroyImmediate(&box->gameObject());
  }
}

TEST_F(BodyTest, ReleasingAFrozenAxisLetsItMove) {
  // The player-controlled enemy keeps its constraints and lets go of the vertical one.
  Rigidbody* body = Ball({3, 5, 3});
  body->constraints = Freeze::Position | Freeze::Rotation;
  app.RunFor(0.5, 0.02);
  EXPECT_FLOAT_EQ(body->transform().position().y, 5);
  Freeze kept = body->constraints;
  // Clears one bit and leaves the rest, so x, z and rotation stay frozen while y is released.
  body->constraints = kept & ~Freeze::PositionY;
  EXPECT_FALSE(IsFrozen(body->constraints, Freeze::PositionY));
  EXPECT_TRUE(IsFrozen(body->constraints, Freeze::PositionX | Freeze::Rotation));
  app.RunFor(0.5, 0.02);
  Vector3 p = body->transform().position();
  // Half a second of free fall is about 1.27, which takes the body from 5 to roughly 3.7.
  EXPECT_LT(p.y, 4.0f);
  EXPECT_FLOAT_EQ(p.x, 3);
  EXPECT_FLOAT_EQ(p.z, 3);
  // The body is falling at nearly 5 per second here. Freezing must cancel that motion at once, or
  // it would drop about one more unit in the next 0.2 s.
  body->constraints = kept;
  float y = body->transform().position().y;
  app.RunFor(0.2, 0.02);
  EXPECT_FLOAT_EQ(body->transform().position().y, y);
}

// Takes one body through kinematic, dynamic and kinematic again, so state left over from one mode
// would show in the next.
TEST_F(BodyTest, KinematicSwitch) {
  Rigidbody* body = Ball({0, 5, 0}, 0.5f);
  body->isKinematic = true;
  body->AddForce({0, 0, 50}, ForceMode::Impulse);  // ignored while kinematic
  app.RunFor(0.5, 0.02);
  EXPECT_EQ(body->transform().position(), Vector3(0, 5, 0));  // no gravity, no push

  // A kinematic body follows its transform and pushes a dynamic one out of its way.
  Floor();
  Rigidbody* pushed = Ball({2, 0.5f, 0}, 0.5f);
  body->transform().set_position({0, 0.5f, 0});
  for (int i = 0; i < 50; ++i) {
    // Moves 0.05 per step up to 0.05 * 49 = 2.45. With both radii at 0.5 the balls touch once the
    // centres are 1 apart, so the other ball should end near 3.45 or beyond; the check at 3.2
    // allows some overlap.
    body->transform().set_position({0.05f * static_cast<float>(i), 0.5f, 0});
    Step();
  }
  EXPECT_NEAR(body->transform().position().x, 2.45f, 1e-4);
  EXPECT_GT(pushed->transform().position().x, 3.2f);

  // Switched to dynamic it falls; switched back it stops where it is.
  body->transform().set_position({-5, 5, 0});
  // Lets the world take in the new place while the body is still kinematic, before the switch.
  Step();
  body->isKinematic = false;
  app.RunFor(0.4, 0.02);
  float y = body->transform().position().y;
  // In 0.4 s it falls about 0.8 and reaches about 3.9 per second, so both limits leave room.
  EXPECT_LT(y, 4.5f);
  EXPECT_LT(body->velocity().y, -3.0f);
  body->isKinematic = true;
  app.RunFor(0.4, 0.02);
  EXPECT_FLOAT_EQ(body->transform().position().y, y);
  EXPECT_EQ(body->velocity(), Vector3::Zero());
}

// z is put back to 0 by the move, so reaching 0.5 again in the next half second shows that the
// velocity of 1 survived.
TEST_F(BodyTest, MovingADynamicBodyFromCodeTeleportsIt) {
  Rigidbody* body = Ball({0, 50, 0});
  body->useGravity = false;
  body->set_velocity({0, 0, 1});
  app.RunFor(0.5, 0.02);
  EXPECT_NEAR(body->transform().position().z, 0.5f, 1e-3);
  body->transform().set_position({10, 20, 0});
  app.RunFor(0.5, 0.02);
  Vector3 p = body->transform().position();
  EXPECT_NEAR(p.x, 10, 1e-3);
  EXPECT_NEAR(p.y, 20, 1e-3);
  EXPECT_NEAR(p.z, 0.5f, 1e-3);  // it kept its velocity
}

// Loads one template with a body, a box beside it, a trigger on a child and a disabled collider on
// another child, then checks both the fields and what the world's queries find.
TEST_F(BodyTest, ColliderFieldsComeFromTemplates) {
  ASSERT_TRUE(app.templates().Add("Crate", R"({"template": "Crate", "object": {
    "name": "Crate", "layer": "Enemy",
    "components": [
      {"type": "Rigidbody", "mass": 2, "useGravity": false, "drag": 0.5,
       "constraints": ["PositionY", "Rotation"]},
      {"type": "BoxCollider", "size": [2, 1, 1], "center": [0, 0.5, 0]}],
    "children": [
      {"name": "Zone", "position": [0, 0, 3], "layer": "Enemy",
       "components": [{"type": "SphereCollider", "radius": 1.5, "isTrigger": true}]},
      {"name": "Pole", "position": [5, 0, 0],
       "components": [{"type": "CapsuleCollider", "radius": 0.25, "height": 3,
                       "direction": 2, "enabled": false}]}]}})"));
  GameObject* crate = app.Instantiate("Crate", {0, 0, 0}, {});
  ASSERT_NE(crate, nullptr);
  auto* body = crate->GetComponent<Rigidbody>();
  EXPECT_EQ(body->mass, 2);
  EXPECT_FALSE(body->useGravity);
  EXPECT_EQ(body->constraints, Freeze::PositionY | Freeze::Rotation);
  auto* box = crate->GetComponent<BoxCollider>();
  EXPECT_EQ(box->size(), Vector3(2, 1, 1));
  EXPECT_EQ(box->center(), Vector3(0, 0.5f, 0));
  auto* zone = crate->transform().Find("Zone")->gameObject().GetComponent<SphereCollider>();
  EXPECT_TRUE(zone->isTrigger());
  // The child has no Rigidbody of its own, so its collider belongs to the one on its parent.
  EXPECT_EQ(zone->attachedRigidbody(), body);
  auto* pole = crate->transform().Find("Pole")->gameObject().GetComponent<CapsuleCollider>();
  EXPECT_EQ(pole->direction(), 2);
  EXPECT_FALSE(pole->enabled());
  // What the world sees: the box on the crate's layer, the zone as a trigger, no pole.
  auto hits = world().RaycastAll(Ray{{0, 0.5f, -10}, {0, 0, 1}}, 20, LayerMask::Of(layers::Enemy));
  // No frame has run since the object was made, so the query itself has to bring the new colliders
  // in. The box's near face is at z = -0.5, 9.5 from the ray's start; the sphere is met later, at
  // about 11.6.
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_NEAR(hits[0].distance, 9.5f, 1e-4);
  EXPECT_EQ(hits[1].collider, zone);
  // The ray runs straight through where the pole would be, and neither the box nor the zone
  // reaches x = 5, so a hit could only come from the disabled collider.
  EXPECT_FALSE(world().Raycast({5, 0, -10}, {0, 0, 1}, 20, LayerMask::All()));
}

// A bad field must make the whole instantiation fail, and the log must name the field or the value
// at fault.
TEST_F(BodyTest, BadFieldsInTemplatesAreNamed) {
  struct Case {
    const char* component;
    const char* expected;
  };
  const Case cases[] = {
      {R"({"type": "Rigidbody", "constraints": ["PositionY", "Sideways"]})", "Sideways"},
      {R"({"type": "Rigidbody", "constraints": "PositionY"})", "constraints"},
      {R"({"type": "Rigidbody", "mass": 0})", "mass"},
      {R"({"type": "SphereCollider", "radius": -1})", "radius"},
      {R"({"type": "CapsuleCollider", "direction": 3})", "direction"},
      {R"({"type": "BoxCollider", "size": [1, 2]})", "size"},
  };
  app.log().StartCapture();
  int n = 0;
  for (const Case& c : cases) {
    // A new name for each case keeps one broken template from standing in for another.
    std::string name = "Broken" + std::to_string(n++);
    std::string text = R"({"template": ")" + name +
                       R"(", "object": {"name": "X", "components": [)" + c.component + "]}}";
    app.templates().Add(name, text);
    // Drops anything logged while adding the template, so the expected word has to come from
    // Instantiate.
    app.log().ClearCaptured();
    EXPECT_EQ(app.Instantiate(name, {}, {}), nullptr) << c.component;
    std::string all;
    for (const auto& line : app.log().Captured())
      all += line + "\n";
    EXPECT_THAT(all, HasSubstr(c.expected)) << c.component;
  }
}

}  // namespace
}  // namespace egress::physics::testing
