#pragma once

#include "platform/physics/Collider.h"

namespace egress::physics {

// A box along its object's axes, so it turns with the object.
class BoxCollider : public Collider {
 public:
  Vector3 size = Vector3::One();  // full edge lengths in the object's local space

  ColliderShape Shape(Vector3 scale) const override;
};

}  // namespace egress::physics
