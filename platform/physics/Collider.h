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
// or above it; without one it is static (it may still be moved: the world reads it again at
// the next fixed step after its transform, layer or fields changed).
class Collider : public Component {
 public:
  // A trigger reports overlaps and stops nothing.
  bool isTrigger() const { return isTrigger_; }
  void set_isTrigger(bool trigger) { Set(isTrigger_, trigger); }
  // Centre of the solid in the object's local space.
  Vector3 center() const { return center_; }
  void set_center(Vector3 center) { Set(center_, center); }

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
  // Writes a field of the solid; the world reads the collider again at its next step.
  template <class V>
  void Set(V& field, V value) {
    field = value;
    FieldChanged();
  }

 private:
  friend class internal::WorldCore;
  void FieldChanged();

  bool isTrigger_ = false;
  Vector3 center_;
  internal::ColliderRecord* record_ = nullptr;
  uint64_t order_ = 0;  // when it first joined its world; orders results and notifications
};

}  // namespace egress::physics
