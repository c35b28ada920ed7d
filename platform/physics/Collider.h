#pragma once

#include <cstdint>

#include "platform/engine/Component.h"
#include "platform/math/Bounds.h"
#include "platform/physics/ColliderShape.h"

namespace egress::physics {

class Rigidbody;
namespace internal {
struct ColliderRecord;
class WorldCore;
}  // namespace internal

// A solid or trigger volume on an object. It takes the object's layer and tag, moves with
// the object's transform and its scale, and is part of the device's PhysicsWorld while it
// is enabled on an active object. A collider moves with the nearest Rigidbody on its object
// or above it; without one it is static (it may still be moved: the world reads its
// transform again every fixed step).
class Collider : public Component {
 public:
  bool isTrigger = false;  // a trigger reports overlaps and stops nothing
  Vector3 center;          // centre of the solid in the object's local space

  // The solid in the object's own frame with the given world scale applied.
  virtual ColliderShape Shape(Vector3 scale) const = 0;

  // Placement, bounds and closest point follow the transform as it is now, not as the
  // world last read it.
  PlacedShape Placed() const;
  Bounds bounds() const;
  // The point of the collider nearest to `point`; the point itself when it lies inside.
  Vector3 ClosestPoint(Vector3 point) const;
  // The enabled body on this object or the nearest one above it; null for a static collider.
  Rigidbody* attachedRigidbody() const;

 protected:
  void OnEnable() final;
  void OnDisable() final;

 private:
  friend class internal::WorldCore;
  internal::ColliderRecord* record_ = nullptr;
  uint64_t order_ = 0;  // when it first joined its world; orders results and notifications
};

}  // namespace egress::physics
