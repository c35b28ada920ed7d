/*
 * Answers geometric questions about a solid placed in the world: where a ray enters it, which of
 * its points is nearest to a given one, and which world-axis box holds it. Results are worked out
 * from the shape, position and rotation on each call, with nothing cached. A capsule is taken as
 * all points within the radius of a segment, so its ray test, nearest point and bounds all start
 * from Segment. RaycastRound uses ClosestPoint to turn away rays that start inside, then takes the
 * earliest entry into the side or a cap.
 */
#include "platform/physics/ColliderShape.h"

#include <cmath>

#include "platform/math/Mathf.h"

namespace egress::physics {

namespace {

Vector3 AxisVector(int axis) {
  return axis == 0 ? Vector3::Right() : (axis == 1 ? Vector3::Up() : Vector3::Forward());
}

Vector3 Abs(Vector3 v) {
  return {std::abs(v.x), std::abs(v.y), std::abs(v.z)};
}

// The point of segment ab nearest to p.
Vector3 ClosestOnSegment(Vector3 a, Vector3 b, Vector3 p) {
  Vector3 ab = b - a;
  float lengthSq = ab.SqrMagnitude();
  // Too short to divide by its squared length, so the segment counts as the single point a.
  // Spheres depend on this in RaycastRound, where a and b are both the centre.
  if (lengthSq < 1e-12f) return a;
  float t = mathf::Clamp01(Vector3::Dot(p - a, ab) / lengthSq);
  return a + ab * t;
}

// Where the ray enters the ball, if it does from outside.
std::optional<float> EnterBall(Vector3 origin, Vector3 direction, Vector3 center, float radius) {
  Vector3 m = origin - center;
  float b = Vector3::Dot(m, direction);
  // With a unit direction the entry solves t² + 2bt + c = 0. From 5 m before the centre of a ball
  // of radius 2: b = -5, c = 21, the discriminant is 4 and the entry is at 5 - 2 = 3.
  float c = m.SqrMagnitude() - radius * radius;
  if (c <= 0) return std::nullopt;  // starts inside
  float discriminant = b * b - c;
  if (b > 0 || discriminant < 0) return std::nullopt;
  return -b - std::sqrt(discriminant);
}

// Where the ray enters the round side of the capsule between its cap centres a and b.
std::optional<float> EnterCylinder(Vector3 origin, Vector3 direction, Vector3 a, Vector3 b,
                                   float radius) {
  Vector3 axis = b - a;
  float length = axis.Magnitude();
  if (length < 1e-6f) return std::nullopt;
  axis = axis / length;
  Vector3 m = origin - a;
  // Dropping the parts along the axis leaves a circle test in the plane across it. dPerp is
  // generally shorter than a unit vector, so qa stays in the quadratic and divides the root.
  Vector3 mPerp = m - axis * Vector3::Dot(m, axis);
  Vector3 dPerp = direction - axis * Vector3::Dot(direction, axis);
  float qa = dPerp.SqrMagnitude();
  float qb = Vector3::Dot(mPerp, dPerp);
  float qc = mPerp.SqrMagnitude() - radius * radius;
  if (qa < 1e-12f || qc <= 0) return std::nullopt;  // parallel to the axis, or inside it
  float discriminant = qb * qb - qa * qc;
  if (qb > 0 || discriminant < 0) return std::nullopt;
  float t = (-qb - std::sqrt(discriminant)) / qa;
  // The root belongs to an endless cylinder; only an entry between the two cap centres lies on the
  // capsule's side.
  float along = Vector3::Dot(m + direction * t, axis);
  if (along < 0 || along > length) return std::nullopt;  // a cap is met instead
  return t;
}

}  // namespace

std::optional<PlacedShape::RayHit> PlacedShape::RaycastRound(Vector3 origin, Vector3 direction,
                                                             float maxDistance) const {
  if (shape.kind == ColliderShape::Kind::Box) return std::nullopt;
  // ClosestPoint hands back an inside point unchanged, so exact equality works as the inside test.
  // It must come first: an origin inside one cap could otherwise report an entry into the other.
  if (ClosestPoint(origin) == origin) return std::nullopt;
  Vector3 a = Center(), b = Center();
  if (shape.kind == ColliderShape::Kind::Capsule) Segment(a, b);
  // For a sphere a equals b, so this finds nothing and the loop tests the same ball twice.
  std::optional<float> best = EnterCylinder(origin, direction, a, b, shape.radius);
  for (Vector3 cap : {a, b}) {
    auto t = EnterBall(origin, direction, cap, shape.radius);
    if (t && (!best || *t < *best)) best = t;
  }
  if (!best || *best > maxDistance) return std::nullopt;
  Vector3 point = origin + direction * *best;
  // The normal points away from the nearest point of the axis, which holds for the side and the
  // caps alike.
  Vector3 axisPoint = ClosestOnSegment(a, b, point);
  return RayHit{*best, (point - axisPoint).Normalized()};
}

void PlacedShape::Segment(Vector3& a, Vector3& b) const {
  Vector3 c = Center();
  Vector3 half = rotation * (AxisVector(shape.axis) * shape.halfSegment);
  a = c - half;
  b = c + half;
}

Vector3 PlacedShape::ClosestPoint(Vector3 point) const {
  switch (shape.kind) {
    case ColliderShape::Kind::Box: {
      // Clamp in the box's own frame, where it is axis-aligned.
      Vector3 local = rotation.Inverse() * (point - Center());
      Vector3 h = shape.halfExtents;
      Vector3 clamped{mathf::Clamp(local.x, -h.x, h.x), mathf::Clamp(local.y, -h.y, h.y),
                      mathf::Clamp(local.z, -h.z, h.z)};
      // Skips the trip back through the rotation, whose rounding could move a point that is
      // already inside.
      if (clamped == local) return point;
      return Center() + rotation * clamped;
    }
    case ColliderShape::Kind::Sphere: {
      Vector3 c = Center();
      Vector3 d = point - c;
      float distance = d.Magnitude();
      if (distance <= shape.radius) return point;
      // The distance exceeds the radius here, so with a radius of zero or more the divisor is
      // above zero.
      return c + d * (shape.radius / distance);
    }
    case ColliderShape::Kind::Capsule: {
      Vector3 a, b;
      Segment(a, b);
      Vector3 axisPoint = ClosestOnSegment(a, b, point);
      Vector3 d = point - axisPoint;
      float distance = d.Magnitude();
      if (distance <= shape.radius) return point;
      return axisPoint + d * (shape.radius / distance);
    }
  }
  return point;
}

Bounds PlacedShape::WorldBounds() const {
  switch (shape.kind) {
    case ColliderShape::Kind::Box: {
      // Each world axis gets the sum of the box's rotated half axes projected onto it.
      Vector3 ax = Abs(rotation * Vector3(shape.halfExtents.x, 0, 0));
      Vector3 ay = Abs(rotation * Vector3(0, shape.halfExtents.y, 0));
      Vector3 az = Abs(rotation * Vector3(0, 0, shape.halfExtents.z));
      // The sum is a half size and Bounds takes the full one. Half extents (1, 1, 1) turned 45°
      // about y reach about 1.41 on x and z and 1 on y.
      return Bounds(Center(), (ax + ay + az) * 2.0f);
    }
    case ColliderShape::Kind::Sphere:
      return Bounds(Center(), Vector3::One() * (2.0f * shape.radius));
    case ColliderShape::Kind::Capsule: {
      Vector3 a, b;
      Segment(a, b);
      Vector3 r = Vector3::One() * shape.radius;
      // The caps are balls, so the radius is added equally on each axis whatever the rotation.
      return Bounds::FromMinMax(Vector3::Min(a, b) - r, Vector3::Max(a, b) + r);
    }
  }
  return Bounds(position, Vector3::Zero());
}

}  // namespace egress::physics
