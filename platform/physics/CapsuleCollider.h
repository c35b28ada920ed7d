#pragma once

#include "platform/physics/Collider.h"

namespace egress::physics {

// A cylinder with a half ball on each end, lying along one of its object's axes.
class CapsuleCollider : public Collider {
 public:
  float radius = 0.5f;  // metres in the object's local space
  float height = 2.0f;  // end to end, caps included; never less than the diameter
  int direction = 1;    // the object's axis it lies along: 0 x, 1 y, 2 z

  ColliderShape Shape(Vector3 scale) const override;
};

}  // namespace egress::physics
