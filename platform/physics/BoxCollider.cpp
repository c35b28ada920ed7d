/*
 * Turns a box collider's size and centre into a scaled shape and registers the size as a property.
 */
#include "platform/physics/BoxCollider.h"

#include <cmath>

#include "platform/physics/internal/ColliderFields.h"

namespace egress::physics {

ColliderShape BoxCollider::Shape(Vector3 scale) const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Box;
  s.offset = Vector3::Scale(center(), scale);
  Vector3 half = Vector3::Scale(size_, scale) * 0.5f;
  // A negative scale mirrors the offset but must not make extents negative: size 1 at scale -2
  // gives 1.
  s.halfExtents = {std::abs(half.x), std::abs(half.y), std::abs(half.z)};
  return s;
}

EGRESS_REGISTER_COMPONENT(BoxCollider) {
  internal::ColliderFields(fields).Property("size", &BoxCollider::set_size);
}

}  // namespace egress::physics
