#include <cmath>
#include <random>

#include "platform/physics/tests/PhysicsTestSupport.h"

namespace egress::physics::testing {
namespace {

constexpr float Root2 = 1.41421356f;

void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class GeometryTest : public PhysicsTest {};

// A spawn volume 4 x 2 x 2 turned 45 degrees about y, centred at (10, 1, 0).
class TurnedBoxTest : public GeometryTest {
 protected:
  void SetUp() override { box = Box("Spawn", {10, 1, 0}, {4, 2, 2}, Quaternion::Euler(0, 45, 0)); }
  // Inside by the box's own frame, worked out independently of the collider.
  bool Inside(Vector3 p, float slack = 0) const {
    float c = std::sqrt(0.5f);
    Vector3 d = p - Vector3{10, 1, 0};
    // Yaw +45 turns local x towards -z: local x = (dx - dz) c, local z = (dx + dz) c.
    float lx = (d.x - d.z) * c, lz = (d.x + d.z) * c;
    return std::abs(lx) <= 2 + slack && std::abs(d.y) <= 1 + slack && std::abs(lz) <= 1 + slack;
  }
  BoxCollider* box = nullptr;
};

TEST_F(TurnedBoxTest, BoundsHoldTheTurnedCorners) {
  Bounds b = box->bounds();
  // Half extents 2 and 1 turned 45 degrees: (2 + 1) / sqrt 2 on x and z.
  ExpectNear(b.center, {10, 1, 0});
  ExpectNear(b.extents, {3 / Root2, 1, 3 / Root2});
  EXPECT_EQ(b.center, world().ClosestPoint(*box, b.center));
}

TEST_F(TurnedBoxTest, RandomPointsOfTheBoundsAreInsideExactlyWhenTheyAreTheirOwnClosestPoint) {
  // The spawn search draws in the bounds and keeps a draw whose closest point is itself.
  Bounds b = box->bounds();
  std::mt19937 random(7);
  std::uniform_real_distribution<float> unit(0, 1);
  int inside = 0;
  for (int i = 0; i < 2000; ++i) {
    Vector3 lo = b.Min(), size = b.Size();
    Vector3 p{lo.x + size.x * unit(random), lo.y + size.y * unit(random),
              lo.z + size.z * unit(random)};
    Vector3 closest = box->ClosestPoint(p);
    bool kept = (closest - p).SqrMagnitude() < 1e-10f;
    ASSERT_EQ(kept, Inside(p)) << p;
    if (kept) ++inside;
    // A point outside is moved onto the surface: a step back towards it leaves the box.
    if (!kept) {
      ASSERT_TRUE(Inside(closest, 1e-4f)) << p;
      ASSERT_FALSE(Inside(closest + (p - closest).Normalized() * 1e-3f)) << p;
    }
  }
  // The box fills 8 of the bounds' 18 units of volume: about 44 % of the draws.
  EXPECT_NEAR(inside / 2000.0, 8.0 / 18.0, 0.04);
}

TEST_F(TurnedBoxTest, OutsidePointsGoToTheNearestFaceEdgeOrCorner) {
  float c = std::sqrt(0.5f);
  Vector3 localX{c, 0, -c}, localZ{c, 0, c};
  Vector3 center{10, 1, 0};
  struct Case {
    Vector3 point, expected;
  };
  const Case cases[] = {
      // 1 m beyond the +x face: straight back onto it
      {center + localX * 3, center + localX * 2},
      // beyond the +z face and above: onto the top edge of that face
      {center + localZ * 2 + Vector3{0, 3, 0}, center + localZ * 1 + Vector3{0, 1, 0}},
      // out past a corner
      {center + localX * 5 + localZ * 4 + Vector3{0, -4, 0},
       center + localX * 2 + localZ * 1 + Vector3{0, -1, 0}},
      // inside: itself
      {center + localX * 1.5f, center + localX * 1.5f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.point);
    ExpectNear(box->ClosestPoint(k.point), k.expected);
  }
}

TEST_F(GeometryTest, SpheresAndCapsulesOfScaledObjects) {
  SphereCollider* ball = Sphere("Ball", {0, 0, 0}, 0.5f);
  ball->set_center({0, 1, 0});
  ball->transform().set_localScale({2, 1, 1});  // the largest axis scales the radius
  ExpectNear(ball->ClosestPoint({0, 1, 5}), {0, 1, 1});
  ExpectNear(ball->ClosestPoint({0, 1.5f, 0}), {0, 1.5f, 0});
  ExpectNear(ball->bounds().extents, {1, 1, 1});
  ExpectNear(ball->bounds().center, {0, 1, 0});

  // Lying along x, 4 long with caps of radius 0.5, turned to lie along z.
  CapsuleCollider* pillar = Capsule("Pillar", {5, 0, 0}, 0.5f, 4.0f, 0);
  pillar->transform().set_rotation(Quaternion::Euler(0, 90, 0));
  ExpectNear(pillar->bounds().extents, {0.5f, 0.5f, 2});
  ExpectNear(pillar->ClosestPoint({5, 3, 0}), {5, 0.5f, 0});       // the round side
  ExpectNear(pillar->ClosestPoint({5, 0, 10}), {5, 0, 2}, 1e-3f);  // a cap's tip
  ExpectNear(pillar->ClosestPoint({5, 0, -1.9f}), {5, 0, -1.9f});  // inside a cap
  // Too short for its caps: it becomes a ball.
  pillar->set_height(0.5f);
  ExpectNear(pillar->bounds().extents, {0.5f, 0.5f, 0.5f});
}

TEST_F(GeometryTest, ColliderOfAChildFollowsItsParents) {
  GameObject* parent = Object("Parent", {1, 0, 0}, Quaternion::Euler(0, 90, 0));
  parent->transform().set_localScale({2, 2, 2});
  GameObject* child = app.CreateObject("Child");
  child->transform().SetParent(&parent->transform(), false);
  child->transform().set_localPosition({0, 0, 1});  // 2 m along the parent's forward, +x
  auto* box = child->AddComponent<BoxCollider>();
  ExpectNear(box->bounds().center, {3, 0, 0});
  ExpectNear(box->bounds().extents, {1, 1, 1});
  auto hit = world().Raycast({10, 0, 0}, {-1, 0, 0}, 20);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->distance, 6, 1e-4);
}

}  // namespace
}  // namespace egress::physics::testing
