/*
 * Turns the collider's centre and radius, scaled by its object, into a ColliderShape, and
 * registers the radius as a loadable property.
 */
#include "platform/physics/SphereCollider.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/internal/ColliderFields.h"

namespace egress::physics {

ColliderShape SphereCollider::Shape(Vector3 scale) const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Sphere;
  s.offset = Vector3::Scale(center(), scale);
  // Signs are dropped, so mirrored objects work too: radius 0.5 at scale (1, -3, 2) becomes 1.5.
  float largest = std::max({std::abs(scale.x), std::abs(scale.y), std::abs(scale.z)});
  s.radius = std::abs(radius_) * largest;
  return s;
}

EGRESS_REGISTER_COMPONENT(SphereCollider) {
  internal::ColliderFields(fields).Property("radius", &SphereCollider::set_radius, 0, 10000);
}

}  // namespace egress::physics
