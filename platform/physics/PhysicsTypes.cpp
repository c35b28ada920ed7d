/*
 * Leads from a ray hit or a collision to the object, transform or body behind its collider,
 * answering null when there is no collider, so a default-constructed result can be asked too.
 */
#include "platform/physics/PhysicsTypes.h"

#include "platform/engine/GameObject.h"
#include "platform/physics/Collider.h"

namespace egress::physics {

GameObject* RaycastHit::gameObject() const {
  return collider ? &collider->gameObject() : nullptr;
}
Transform* RaycastHit::transform() const {
  return collider ? &collider->transform() : nullptr;
}
Rigidbody* RaycastHit::rigidbody() const {
  return collider ? collider->attachedRigidbody() : nullptr;
}

GameObject* Collision::gameObject() const {
  return collider ? &collider->gameObject() : nullptr;
}
Transform* Collision::transform() const {
  return collider ? &collider->transform() : nullptr;
}

}  // namespace egress::physics
