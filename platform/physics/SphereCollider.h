#pragma once

#include "platform/physics/Collider.h"

namespace egress::physics {

// A ball; its radius grows with the largest of its object's scale axes.
class SphereCollider : public Collider {
 public:
  float radius = 0.5f;  // metres in the object's local space

  ColliderShape Shape(Vector3 scale) const override;
};

}  // namespace egress::physics
