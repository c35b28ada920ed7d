#pragma once

#include "platform/physics/Collider.h"

namespace egress::physics {

// A ball; its radius grows with the largest of its object's scale axes.
class SphereCollider : public Collider {
 public:
  // Metres in the object's local space.
  float radius() const { return radius_; }
  void set_radius(float radius) { Set(radius_, radius); }
  ColliderShape Shape(Vector3 scale) const override;

 private:
  float radius_ = 0.5f;
};

}  // namespace egress::physics
