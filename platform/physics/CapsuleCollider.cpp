/*
 * Turns a capsule collider's fields into a scaled shape and registers them as properties.
 */
#include "platform/physics/CapsuleCollider.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/internal/ColliderFields.h"

namespace egress::physics {

ColliderShape CapsuleCollider::Shape(Vector3 scale) const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Capsule;
  // The setter takes any int, so the axis is brought into 0 to 2 here.
  s.axis = std::clamp(direction_, 0, 2);
  s.offset = Vector3::Scale(center(), scale);
  Vector3 a{std::abs(scale.x), std::abs(scale.y), std::abs(scale.z)};
  float along = s.axis == 0 ? a.x : (s.axis == 1 ? a.y : a.z);
  float across =
      s.axis == 0 ? std::max(a.y, a.z) : (s.axis == 1 ? std::max(a.x, a.z) : std::max(a.x, a.y));
  // The larger cross scale keeps the capsule round. With the default fields and scale (1, 3, 2),
  // the radius is 1 and the half segment 3 - 1 = 2; a height below the diameter leaves a ball.
  s.radius = std::abs(radius_) * across;
  s.halfSegment = std::max(std::abs(height_) * along * 0.5f - s.radius, 0.0f);
  return s;
}

EGRESS_REGISTER_COMPONENT(CapsuleCollider) {
  internal::ColliderFields(fields)
      .Property("radius", &CapsuleCollider::set_radius, 0, 10000)
      .Property("height", &CapsuleCollider::set_height, 0, 10000)
      .Property("direction", &CapsuleCollider::set_direction, 0, 2);
}

}  // namespace egress::physics
