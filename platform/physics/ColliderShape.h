#pragma once

#include <optional>

#include "platform/math/Bounds.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"

namespace egress::physics {

// The solid a collider stands for, in its object's frame with the object's scale already
// applied: a box, a sphere or a capsule whose centre sits at `offset`.
struct ColliderShape {
  enum class Kind { Box, Sphere, Capsule };
  Kind kind = Kind::Box;
  Vector3 offset;         // centre, in the object's rotated frame (metres)
  Vector3 halfExtents;    // box: half the size on each of the object's axes
  float radius = 0;       // sphere and capsule
  float halfSegment = 0;  // capsule: half the distance between the centres of its two caps
  int axis = 1;           // capsule: the object's axis it lies along (0 x, 1 y, 2 z)

  bool operator==(const ColliderShape&) const = default;
};

// The shape placed in the world by its object's position and rotation.
struct PlacedShape {
  ColliderShape shape;
  Vector3 position;     // the object's world position
  Quaternion rotation;  // the object's world rotation

  Vector3 Center() const { return position + rotation * shape.offset; }
  // Capsule: the centres of its two caps.
  void Segment(Vector3& a, Vector3& b) const;
  // The point of the solid nearest to `point`; the point itself when it lies inside.
  Vector3 ClosestPoint(Vector3 point) const;
  // The smallest world-axis box holding the solid.
  Bounds WorldBounds() const;

  struct RayHit {
    float distance;
    Vector3 normal;
  };
  // Where a ray from outside enters a ball or a capsule (boxes: nothing); nothing when it
  // starts inside. `direction` is of unit length.
  std::optional<RayHit> RaycastRound(Vector3 origin, Vector3 direction, float maxDistance) const;
};

}  // namespace egress::physics
