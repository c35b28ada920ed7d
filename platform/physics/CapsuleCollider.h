#pragma once

#include "platform/physics/Collider.h"

namespace egress::physics {

// A cylinder with a half ball on each end, lying along one of its object's axes.
class CapsuleCollider : public Collider {
 public:
  // Metres in the object's local space.
  float radius() const { return radius_; }
  void set_radius(float radius) { Set(radius_, radius); }
  // End to end, caps included; never less than the diameter.
  float height() const { return height_; }
  void set_height(float height) { Set(height_, height); }
  // The object's axis it lies along: 0 x, 1 y, 2 z.
  int direction() const { return direction_; }
  void set_direction(int direction) { Set(direction_, direction); }
  ColliderShape Shape(Vector3 scale) const override;

 private:
  float radius_ = 0.5f;
  float height_ = 2.0f;
  int direction_ = 1;
};

}  // namespace egress::physics
