#pragma once

#include "platform/physics/Collider.h"

namespace egress::physics {

// A box along its object's axes, so it turns with the object.
class BoxCollider : public Collider {
 public:
  // Full edge lengths in the object's local space.
  Vector3 size() const { return size_; }
  void set_size(Vector3 size) { Set(size_, size); }
  ColliderShape Shape(Vector3 scale) const override;

 private:
  Vector3 size_ = Vector3::One();
};

}  // namespace egress::physics
