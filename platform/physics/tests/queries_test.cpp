/*
 * Runs rays, sphere and capsule overlaps and capsule sweeps against colliders placed so that each
 * expected distance can be worked out by hand. A test builds its scene with the fixture's helpers,
 * asks world(), and compares names, distances and normals. The tests rest on one timing rule: a
 * collider takes part as soon as it is enabled, but a change of place, size or layer made after
 * the world has read it shows only after Step() or SyncTransforms(). Several tests leave that call
 * out on purpose to pin down the old answer.
 */
#include <cctype>
#include <cmath>
#include <limits>
#include <string>
#include <tuple>

#include "platform/physics/tests/PhysicsTestSupport.h"

namespace egress::physics::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class QueryTest : public PhysicsTest {};

// The near face of each shape stands `distance` ahead of a camera at the origin looking
// along +z; the tap ray is 3.0 long.
enum class ShapeKind { Door, Ball, Pillar };
struct TapCase {
  ShapeKind shape;
  float distance;
  bool hit;
};

class TapRayTest : public QueryTest, public ::testing::WithParamInterface<TapCase> {};

// Brackets the ray's length from both sides: a near face at 2.99 must be hit and one at 3.01 must
// not. The three shapes share one name, so the checks after the switch serve them all.
TEST_P(TapRayTest, HitsWithinThreeUnitsOnly) {
  const TapCase& c = GetParam();
  Collider* target = nullptr;
  // Each centre is set back by the shape's half depth or radius, so that the near face lies at
  // c.distance. For 2.9 the door's centre is at 2.95, the ball's at 3.3 and the pillar's at 3.2.
  switch (c.shape) {
    case ShapeKind::Door:
      target = Box("Door", {0, 0, c.distance + 0.05f}, {1, 2, 0.1f});
      break;
    case ShapeKind::Ball:
      target = Sphere("Door", {0, 0, c.distance + 0.4f}, 0.4f);
      break;
    case ShapeKind::Pillar:
      target = Capsule("Door", {0, 0, c.distance + 0.3f}, 0.3f, 2.0f);
      break;
  }
  auto hit = world().Raycast(Ray{{0, 0, 0}, {0, 0, 1}}, 3.0f);
  // ASSERT leaves the test on a mismatch, so the dereferences below run only when there is a hit.
  ASSERT_EQ(hit.has_value(), c.hit);
  if (!c.hit) return;
  EXPECT_EQ(hit->collider, target);
  EXPECT_EQ(hit->gameObject()->name(), "Door");
  EXPECT_NEAR(hit->distance, c.distance, 1e-4);
  EXPECT_NEAR(hit->point.z, c.distance, 1e-4);
  EXPECT_NEAR(hit->normal.z, -1.0f, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, TapRayTest,
    ::testing::Values(TapCase{ShapeKind::Door, 2.9f, true}, TapCase{ShapeKind::Door, 3.1f, false},
                      TapCase{ShapeKind::Door, 2.99f, true}, TapCase{ShapeKind::Door, 3.01f, false},
                      TapCase{ShapeKind::Ball, 2.9f, true}, TapCase{ShapeKind::Ball, 3.1f, false},
                      TapCase{ShapeKind::Pillar, 2.9f, true},
                      TapCase{ShapeKind::Pillar, 3.1f, false}));

TEST_F(QueryTest, TapRayReportsTheNearestOfTwoDoors) {
  // The farther door joins first, so a query that returned the first collider added would fail
  // here.
  Box("Far", {0, 0, 2.5f}, {1, 2, 0.1f});
  Box("Near", {0, 0, 1.5f}, {1, 2, 0.1f});
  auto hit = world().Raycast({0, 0, 0}, {0, 0, 2}, 3.0f);  // the direction need not be unit
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->gameObject()->name(), "Near");
  // The near face is at 1.5 - 0.05 = 1.45. The distance is in world units, not in multiples of the
  // direction, whose length of 2 would make it 0.725.
  EXPECT_NEAR(hit->distance, 1.45f, 1e-4);
}

TEST_F(QueryTest, RotatedDoorGivesItsTurnedNormal) {
  // Turned 45 degrees about y, its face meets the ray at 45 degrees.
  Box("Door", {0, 0, 2}, {2, 2, 0.1f}, Quaternion::Euler(0, 45, 0));
  auto hit = world().Raycast({0, 0, 0}, {0, 0, 1}, 3.0f);
  ASSERT_TRUE(hit);
  // The half depth of 0.05 is measured along the normal; along a ray 45 degrees off, it becomes
  // 0.05 * sqrt(2) = 0.0707, so the hit is at about 1.929.
  float expected = 2.0f - 0.05f * std::sqrt(2.0f);
  EXPECT_NEAR(hit->distance, expected, 1e-4);
  EXPECT_NEAR(hit->normal.x, -std::sqrt(0.5f), 1e-4);
  EXPECT_NEAR(hit->normal.z, -std::sqrt(0.5f), 1e-4);
}

// Four boxes in a row along +z on four layers.
class LayerMaskTest : public QueryTest {
 protected:
  void SetUp() override {
    Place("OnDefault", 2, layers::Default);
    Place("OnCharacter", 4, layers::Character);
    Place("OnEnemy", 6, layers::Enemy);
    Place("OnIgnoreRaycast", 8, layers::IgnoreRaycast);
  }
  // The layer is set after the collider exists but before any query, so a test may ask at once,
  // without a Step, and still see it.
  void Place(const std::string& name, float z, int layer) {
    Box(name, {0, 0, z})->gameObject().set_layer(layer);
  }
  // Keeps the order in which RaycastAll reports, so comparing these lists checks nearest-first
  // order as well as the mask.
  std::vector<std::string> RayNames(LayerMask mask) {
    std::vector<std::string> names;
    for (const auto& hit : world().RaycastAll(Ray{{0, 0, 0}, {0, 0, 1}}, 20, mask))
      names.push_back(hit.gameObject()->name());
    return names;
  }
};

TEST_F(LayerMaskTest, MasksChooseWhatRaysAndOverlapsReport) {
  struct Case {
    LayerMask mask;
    std::vector<std::string> expected;  // nearest first, which is also joining order
  };
  // DefaultRaycast differs from All here only by the IgnoreRaycast box. The last row makes sure
  // that an empty mask matches nothing, rather than meaning no filter.
  const Case cases[] = {
      {LayerMask::DefaultRaycast(), {"OnDefault", "OnCharacter", "OnEnemy"}},
      {LayerMask::All(), {"OnDefault", "OnCharacter", "OnEnemy", "OnIgnoreRaycast"}},
      {LayerMask::Of(layers::Enemy), {"OnEnemy"}},
      {LayerMask::GetMask({"Character", "Enemy"}), {"OnCharacter", "OnEnemy"}},
      {LayerMask::Of(layers::IgnoreRaycast), {"OnIgnoreRaycast"}},
      {LayerMask{}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask.bits);
    EXPECT_EQ(RayNames(c.mask), c.expected);
    // The sphere reaches from z = -5 to z = 15 and so covers all four boxes, which leaves the mask
    // alone to decide the result.
    EXPECT_EQ(Names(world().OverlapSphere({0, 0, 5}, 10, c.mask)), c.expected);
    auto closest = world().Raycast({0, 0, 0}, {0, 0, 1}, 20, c.mask);
    ASSERT_EQ(closest.has_value(), !c.expected.empty());
    if (closest) {
      EXPECT_EQ(closest->gameObject()->name(), c.expected.front());
    }
  }
}

TEST_F(LayerMaskTest, LayerChangesReachQueriesAfterTheNextStep) {
  // Lets the world read the layers from SetUp, so that the change below comes after the first
  // reading.
  Step();
  app.Find("OnEnemy")->set_layer(layers::Default);
  // No step has passed since the change, so the query still answers by the old layer.
  EXPECT_THAT(RayNames(LayerMask::Of(layers::Enemy)), ElementsAre("OnEnemy"));
  Step();
  EXPECT_THAT(RayNames(LayerMask::Of(layers::Enemy)), IsEmpty());
  EXPECT_THAT(RayNames(LayerMask::Of(layers::Default)), ElementsAre("OnDefault", "OnEnemy"));
}

TEST_F(QueryTest, TriggersAreReportedUnlessIgnored) {
  Box("Zone", {0, 0, 2}, {2, 2, 1})->set_isTrigger(true);
  Box("Wall", {0, 0, 4});
  // Called without a trigger argument, which must mean that triggers are reported. The zone's face
  // at 1.5 then hides the wall's at 3.5.
  auto seen = world().Raycast({0, 0, 0}, {0, 0, 1}, 10);
  auto through =
      world().Raycast({0, 0, 0}, {0, 0, 1}, 10, LayerMask::DefaultRaycast(), QueryTriggers::Ignore);
  ASSERT_TRUE(seen && through);
  EXPECT_EQ(seen->gameObject()->name(), "Zone");
  EXPECT_EQ(through->gameObject()->name(), "Wall");
  // The sphere spans z = 1 to 5 and reaches both boxes, so only the trigger setting can remove the
  // zone from the second result.
  EXPECT_THAT(Names(world().OverlapSphere({0, 0, 3}, 2)), ElementsAre("Zone", "Wall"));
  EXPECT_THAT(Names(world().OverlapSphere({0, 0, 3}, 2, LayerMask::All(), QueryTriggers::Ignore)),
              ElementsAre("Wall"));
}

TEST_F(QueryTest, RayStartingInsideAColliderPassesThroughIt) {
  Box("Wall", {0, 0, 5}, {4, 4, 1});
  Collider* shells[] = {Box("Inside", {0, 0, 0}, {2, 2, 2}), Sphere("Inside", {0, 0, 0}, 1),
                        Capsule("Inside", {0, 0, 0}, 1, 3)};
  // One shell is enabled at a time, so each shape is tried alone around the ray's origin while the
  // wall stays in place behind it.
  for (Collider* shell : shells) {
    for (Collider* other : shells)
      other->set_enabled(other == shell);
    SCOPED_TRACE(shell->Shape(Vector3::One()).radius);
    auto hit = world().Raycast({0, 0, 0}, {0, 0, 1}, 10);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->gameObject()->name(), "Wall");
    // One hit in all: the shell must not be reported where the ray leaves it either.
    EXPECT_THAT(world().RaycastAll(Ray{{0, 0, 0}, {0, 0, 1}}, 10), ::testing::SizeIs(1));
  }
}

TEST_F(QueryTest, OverlapSphereCountsTouchingButNotNearlyTouching) {
  struct Case {
    Vector3 center;
    float radius;
    bool overlaps;
  };
  // A unit box turned 45 degrees about y: its corner reaches x = sqrt(0.5).
  Box("Turned", {0, 0, 0}, Vector3::One(), Quaternion::Euler(0, 45, 0));
  const float corner = std::sqrt(0.5f);
  // The first pair leaves a gap of 0.01 and then closes it. The point (0.6, 0, 0.6) is 0.849 from
  // the centre, so 0.349 from the face: radius 0.1 misses and 0.36 reaches. It lies inside the
  // box's axis-aligned bounds, which extend to 0.707, so a test of bounds alone would wrongly
  // count it.
  const Case cases[] = {
      {{corner + 0.5f, 0, 0}, 0.49f, false}, {{corner + 0.5f, 0, 0}, 0.51f, true},
      {{0.6f, 0, 0.6f}, 0.1f, false},  // beside a face, which lies 0.5 from the centre
      {{0.6f, 0, 0.6f}, 0.36f, true},        {{0, 0, 0}, 0.01f, true},  // wholly inside
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.radius);
    EXPECT_EQ(world().OverlapSphere(c.center, c.radius).size(), c.overlaps ? 1u : 0u);
  }
}

TEST_F(QueryTest, EachColliderOfABodyKeepsItsOwnLayer) {
  GameObject* body = Object("Body", {0, 0, 5});
  // Kinematic, so that gravity does not move the body during Step and the distance of 4.5 holds.
  body->AddComponent<Rigidbody>()->isKinematic = true;
  GameObject* left = app.CreateObject("Left");
  left->transform().SetParent(&body->transform(), false);
  left->transform().set_localPosition({-1, 0, 0});
  left->AddComponent<BoxCollider>();
  GameObject* right = app.CreateObject("Right");
  right->transform().SetParent(&body->transform(), false);
  right->transform().set_localPosition({1, 0, 0});
  right->set_layer(layers::Enemy);
  right->AddComponent<BoxCollider>();
  Step();
  struct Case {
    float x;
    LayerMask mask;
    const char* expected;  // nullptr: nothing
  };
  // The boxes span x = -1.5 to -0.5 and 0.5 to 1.5, so each ray meets just one. The last row shows
  // that Right's Enemy layer does not spread to Left through the body they share.
  const Case cases[] = {{-1, LayerMask::All(), "Left"},
                        {1, LayerMask::All(), "Right"},
                        {1, LayerMask::Of(layers::Enemy), "Right"},
                        {-1, LayerMask::Of(layers::Enemy), nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    auto hit = world().Raycast({c.x, 0, 0}, {0, 0, 1}, 10, c.mask);
    ASSERT_EQ(hit.has_value(), c.expected != nullptr);
    if (!hit) continue;
    EXPECT_EQ(hit->gameObject()->name(), c.expected);
    // Either child's hit leads to the one body on the parent, although neither child has a
    // Rigidbody itself.
    EXPECT_EQ(hit->rigidbody(), body->GetComponent<Rigidbody>());
    EXPECT_NEAR(hit->distance, 4.5f, 1e-4);
  }
}

TEST_F(QueryTest, CollidersAreSeenAsSoonAsEnabledAndMovedOnesAfterTheStep) {
  auto ray = [&] { return world().Raycast({0, 0, 0}, {0, 0, 1}, 10); };
  BoxCollider* door = Box("Door", {0, 0, 2});
  ASSERT_TRUE(ray());  // enabled this frame
  // Enabling and disabling must show in the very next query, unlike the move further down, which
  // waits for a step.
  door->set_enabled(false);
  EXPECT_FALSE(ray());
  door->set_enabled(true);
  ASSERT_TRUE(ray());
  door->transform().set_position({0, 0, 5});
  EXPECT_NEAR(ray()->distance, 1.5f, 1e-4);  // still where the world last read it
  Step();
  EXPECT_NEAR(ray()->distance, 4.5f, 1e-4);
  door->transform().set_position({0, 0, 3});
  door->set_size({1, 1, 2});
  // Brings the new place and size to the queries without advancing the simulation. The near face
  // is then at 3 - 1 = 2.
  world().SyncTransforms();
  EXPECT_NEAR(ray()->distance, 2.0f, 1e-4);
  door->gameObject().SetActive(false);
  EXPECT_FALSE(ray());
  // Made active again first, so that the miss below can come only from Destroy, which must take
  // the collider out of queries at once.
  door->gameObject().SetActive(true);
  app.Destroy(&door->gameObject());
  EXPECT_FALSE(ray());
}

// A door two levels down a hierarchy, first read at z = 2: every way its place or its solid
// can change reaches the world at the next step, however far up the change was made.
struct MoveCase {
  // Also becomes the test's name once everything but letters and digits is dropped, so two cases
  // must differ in more than spaces or punctuation.
  const char* what;
  // A plain function pointer, so the lambdas in the table cannot capture; all they may change is
  // passed in.
  void (*move)(GameObject& grand, GameObject& parent, GameObject& door, GameObject& other);
  float nearFace;  // along the ray from the origin down +z
};

class HierarchyMoveTest : public QueryTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(HierarchyMoveTest, ReachesTheWorldAtTheNextStep) {
  GameObject* grand = Object("Grand", {0, 0, 0});
  GameObject* parent = app.CreateObject("Parent");
  parent->transform().SetParent(&grand->transform(), false);
  GameObject* door = app.CreateObject("Door");
  door->transform().SetParent(&parent->transform(), false);
  // The unit box has its centre at 2.5 and its near face at 2, the baseline from which the cases
  // are worked out.
  door->transform().set_localPosition({0, 0, 2.5f});
  door->AddComponent<BoxCollider>();
  // An empty object that serves as a new parent. It has no collider, so it cannot stop the ray
  // itself.
  GameObject* other = Object("Other", {0, 0, 4});
  auto ray = [&] { return world().Raycast({0, 0, 0}, {0, 0, 1}, 20); };
  Step();
  ASSERT_TRUE(ray());
  ASSERT_NEAR(ray()->distance, 2, 1e-4);
  GetParam().move(*grand, *parent, *door, *other);
  Step();
  auto hit = ray();
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->distance, GetParam().nearFace, 1e-3);
  // A second step with no new change catches a move that is applied twice or undone.
  Step();  // and stays there
  EXPECT_NEAR(ray()->distance, GetParam().nearFace, 1e-3);
  // and follows the hierarchy it is in now
  door->transform().root()->Translate({0, 0, 1}, false);
  Step();
  // The shift was given to whichever root the door has after the case: Grand, Other or the door
  // itself. A world still following the former root would miss it.
  EXPECT_NEAR(ray()->distance, GetParam().nearFace + 1, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(
    Moves, HierarchyMoveTest,
    ::testing::Values(MoveCase{"grand moved",
                               [](GameObject& g, GameObject&, GameObject&, GameObject&) {
                                 // 3 + 2.5 - 0.5 = 5: the door itself is untouched and moves only
                                 // through its grandparent.
                                 g.transform().set_position({0, 0, 3});
                               },
                               5},
                      MoveCase{
                          "grand scaled",
                          [](GameObject& g, GameObject&, GameObject&, GameObject&) {
                            g.transform().set_localScale({2, 2, 2});  // centre at 5, half depth 1
                          },
                          4},
                      MoveCase{"parent turned half round and back a quarter",
                               [](GameObject&, GameObject& p, GameObject&, GameObject&) {
                                 // Three changes between two steps, of which only the sum may
                                 // count: the rotation ends where it began, leaving a shift of 1,
                                 // so 2.5 + 1 - 0.5 = 3. Left turned by 180 degrees, the door
                                 // would be behind the ray's origin.
                                 p.transform().Rotate({0, 180, 0});
                                 p.transform().set_localRotation(Quaternion::Euler(0, 0, 0));
                                 p.transform().Translate({0, 0, 1});
                               },
                               3},
                      MoveCase{"parent given a new local position",
                               [](GameObject&, GameObject& p, GameObject&, GameObject&) {
                                 // -1 + 2.5 - 0.5 = 1.
                                 p.transform().set_localPosition({0, 0, -1});
                               },
                               1},
                      MoveCase{"door moved to another parent, keeping its local place",
                               [](GameObject&, GameObject&, GameObject& d, GameObject& o) {
                                 d.transform().SetParent(&o.transform(), false);  // 4 + 2.5
                               },
                               6},
                      MoveCase{"door made deeper",
                               [](GameObject&, GameObject&, GameObject& d, GameObject&) {
                                 // The centre stays at 2.5 and the half depth grows to 1.5, which
                                 // brings the face to 1.
                                 d.GetComponent<BoxCollider>()->set_size({1, 1, 3});
                               },
                               1},
                      MoveCase{"door's solid moved off its centre",
                               [](GameObject&, GameObject&, GameObject& d, GameObject&) {
                                 // The object stays at 2.5 while its solid moves to 3.5, so the
                                 // face is at 3.
                                 d.GetComponent<BoxCollider>()->set_center({0, 0, 1});
                               },
                               3},
                      MoveCase{"door moved to another parent, then its old hierarchy destroyed",
                               [](GameObject& g, GameObject&, GameObject& d, GameObject& o) {
                                 // The door leaves before its old hierarchy is destroyed, so it
                                 // must survive and be found under Other at 4 + 2.5 - 0.5 = 6.
                                 d.transform().SetParent(&o.transform(), false);
                                 g.app().Destroy(&g);
                               },
                               6},
                      MoveCase{"door's parent dropped, keeping its place in the world",
                               [](GameObject& g, GameObject&, GameObject& d, GameObject&) {
                                 // Passing true keeps the world place, so the face stays at 2. If
                                 // the door still followed Grand, the move to 10 would put it at
                                 // 12.
                                 d.transform().SetParent(nullptr, true);
                                 g.transform().set_position({0, 0, 10});  // no longer its ancestor
                               },
                               2}),
    [](const ::testing::TestParamInfo<MoveCase>& param) {
      // GoogleTest does not accept spaces or apostrophes in parameter names, so only letters and
      // digits are kept: "grand moved" becomes "grandmoved".
      std::string name;
      for (const char* c = param.param.what; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
      return name;
    });

TEST_F(QueryTest, ScaledObjectsScaleTheirColliders) {
  BoxCollider* box = Box("Box", {0, 0, 5});
  // The centre offset is in local units and is scaled with the object: -0.5 * 2 = -1.
  box->set_center({0, 0, -0.5f});
  box->transform().set_localScale({2, 2, 2});
  // centre at z = 5 - 1, half depth 1: the near face at z = 3
  EXPECT_NEAR(world().Raycast({0, 0, 0}, {0, 0, 1}, 10)->distance, 3.0f, 1e-4);
  SphereCollider* ball = Sphere("Ball", {0, 0, 0});
  ball->transform().set_localScale({1, 3, 1});
  ball->transform().set_position({0, 0, 2});
  world().SyncTransforms();
  // A sphere stays a sphere under uneven scale and takes the largest axis: 0.5 * 3 = 1.5, so its
  // face is at 2 - 1.5 = 0.5. With the z scale of 1 it would be at 1.5. The box, at 3, is farther
  // and does not interfere.
  EXPECT_NEAR(world().Raycast({0, 0, 0}, {0, 0, 1}, 10)->distance, 0.5f, 1e-4);
}

TEST_F(QueryTest, BadQueriesFindNothing) {
  Box("Wall", {0, 0, 2});
  // NaN gets its own rows because every ordered comparison with it is false, so a check such as
  // distance < 0 does not catch it.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(world().Raycast({0, 0, 0}, {0, 0, 0}, 10));
  EXPECT_FALSE(world().Raycast({0, 0, 0}, {0, 0, 1}, -1));
  EXPECT_FALSE(world().Raycast({0, 0, 0}, {0, 0, 1}, nan));
  EXPECT_FALSE(world().Raycast({nan, 0, 0}, {0, 0, 1}, 10));
  EXPECT_THAT(world().OverlapSphere({0, 0, 2}, -1), IsEmpty());
  EXPECT_THAT(world().OverlapSphere({0, nan, 2}, 1), IsEmpty());
  EXPECT_FALSE(world().SweepCapsule({0, 0, 0}, {0, 1, 0}, 0.3f, {0, 0, 1}, nan));
  EXPECT_TRUE(world().Raycast({0, 0, 0}, {0, 0, 1}, 10));  // the same query, well formed
}

// A capsule 2 m tall, radius 0.3, standing at the origin; a wall whose face is at z = 4.5.
class SweepTest : public QueryTest {
 protected:
  void SetUp() override { Box("Wall", {0, 1, 5}, {4, 4, 1}); }
  // Takes the place of the capsule's foot. The segment runs from 0.3 to 1.7 above it, and the
  // radius of 0.3 at both ends makes up the full 2 m.
  std::optional<RaycastHit> Sweep(Vector3 at, Vector3 direction, float distance,
                                  const GameObject* ignore = nullptr) {
    return world().SweepCapsule(at + Vector3{0, 0.3f, 0}, at + Vector3{0, 1.7f, 0}, 0.3f, direction,
                                distance, LayerMask::DefaultRaycast(), QueryTriggers::Ignore,
                                ignore);
  }
};

TEST_F(SweepTest, ReportsHowFarTheCapsuleCanMove) {
  struct Case {
    Vector3 start, direction;
    float distance;
    std::optional<float> hitAt;
  };
  // The capsule's front is 0.3 ahead of its axis, so it meets the face after 4.5 - 0.3 = 4.2. From
  // 4.2 itself, pushing in is blocked at 0 while backing away finds nothing, so a mover resting
  // against a wall is not held there.
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 1}, 10, 4.2f},             // runs into the face
      {{0, 0, 0}, {0, 0, 1}, 4.0f, std::nullopt},   // stops short of it
      {{0, 0, 4.2f}, {0, 0, 1}, 1, 0.0f},           // touching, pushing further in
      {{0, 0, 4.3f}, {0, 0, 1}, 1, 0.0f},           // already in, pushing further in
      {{0, 0, 4.2f}, {0, 0, -1}, 1, std::nullopt},  // backing away
      {{0, 0, 4.1f}, {1, 0, 0}, 3, std::nullopt},   // sliding along the face
      {{0, 0, 0}, {0, 0, -1}, 10, std::nullopt},    // away from it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start.z);
    auto hit = Sweep(c.start, c.direction, c.distance);
    ASSERT_EQ(hit.has_value(), c.hitAt.has_value());
    if (!hit) continue;
    EXPECT_EQ(hit->gameObject()->name(), "Wall");
    EXPECT_NEAR(hit->distance, *c.hitAt, 2e-3);
    EXPECT_NEAR(hit->normal.z, -1, 1e-3);
  }
  auto hit = Sweep({0, 0, 0}, {0, 0, 1}, 10);
  // The hit point lies on the wall's face, not at the capsule's centre, which stops at 4.2.
  EXPECT_NEAR(hit->point.z, 4.5f, 2e-3);
}

TEST_F(SweepTest, LeavesOutTheMoversOwnColliders) {
  // The mover carries a shield in front of it on a child object.
  CapsuleCollider* self = Capsule("Self", {0, 1, 0}, 0.3f, 2.0f);
  GameObject* shield = app.CreateObject("Shield");
  shield->transform().SetParent(&self->transform(), false);
  shield->transform().set_localPosition({0, 0, 1});
  shield->AddComponent<BoxCollider>()->set_size({1, 1, 0.2f});
  Box("Trigger", {0, 1, 2}, {4, 4, 0.5f})->set_isTrigger(true);
  // Naming the mover must leave out its child's collider too; otherwise Shield would be the first
  // hit.
  auto hit = Sweep({0, 0, 0}, {0, 0, 1}, 10, &self->gameObject());
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->gameObject()->name(), "Wall");  // the trigger is ignored as asked
  // The same sweep with nothing ignored. It starts in the very space Self fills, yet the hit
  // expected is Shield, whose face at 0.9 less the radius of 0.3 gives 0.6.
  auto mine = Sweep({0, 0, 0}, {0, 0, 1}, 10);
  ASSERT_TRUE(mine);
  EXPECT_EQ(mine->gameObject()->name(), "Shield");
  EXPECT_NEAR(mine->distance, 0.6f, 2e-3);
}

TEST_F(SweepTest, FindsTheNearerPartOfABodyOfSeveralColliders) {
  // A cart of two crates on one body stands before the wall; its far crate is the bigger.
  GameObject* cart = Object("Cart", {0, 1, 3});
  cart->AddComponent<Rigidbody>()->isKinematic = true;
  // Near spans z = 2.3 to 2.7 and Far 3.0 to 4.0. Far is both bigger and added last, so choosing a
  // part by size or by order would give 2.7 instead of 2.0.
  for (auto [name, z, depth] : {std::tuple{"Near", -0.5f, 0.4f}, std::tuple{"Far", 0.5f, 1.0f}}) {
    GameObject* crate = app.CreateObject(name);
    crate->transform().SetParent(&cart->transform(), false);
    crate->transform().set_localPosition({0, 0, z});
    crate->AddComponent<BoxCollider>()->set_size({2, 2, depth});
  }
  Step();
  auto hit = Sweep({0, 0, 0}, {0, 0, 1}, 10);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->gameObject()->name(), "Near");
  EXPECT_NEAR(hit->distance, 3 - 0.5f - 0.2f - 0.3f, 2e-3);  // its near face at z = 2.3
  EXPECT_NEAR(hit->normal.z, -1, 1e-3);
}

TEST_F(SweepTest, OverlapCapsuleFindsWhatItTouches) {
  Box("Post", {1, 1, 0}, {0.2f, 2, 0.2f});
  CapsuleCollider* self = Capsule("Self", {0, 1, 0}, 0.3f, 2.0f);
  // Self stands where the first capsules are tested, so it is passed as the object to ignore; the
  // last check leaves that out and finds it.
  auto at = [&](float z, float radius) {
    return Names(world().OverlapCapsule({0, 0.3f, z}, {0, 1.7f, z}, radius,
                                        LayerMask::DefaultRaycast(), QueryTriggers::Collide,
                                        &self->gameObject()));
  };
  EXPECT_THAT(at(0, 0.3f), IsEmpty());
  // The post's near side is at x = 0.9: a radius of 0.3 falls short of it and 0.95 reaches it.
  EXPECT_THAT(at(0, 0.95f), ElementsAre("Post"));
  // The front is at 4.3 + 0.3 = 4.6, which is 0.1 inside the wall.
  EXPECT_THAT(at(4.3f, 0.3f), ElementsAre("Wall"));
  EXPECT_THAT(Names(world().OverlapCapsule({0, 0.3f, 0}, {0, 1.7f, 0}, 0.3f)), ElementsAre("Self"));
}

}  // namespace
}  // namespace egress::physics::testing
