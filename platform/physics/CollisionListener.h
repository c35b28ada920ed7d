#pragma once

#include "platform/physics/PhysicsTypes.h"

namespace egress::physics {

// A component that wants to hear about its object's colliders touching others derives from
// this as well as from Component and overrides what it needs. The world finds listeners with
// a cast over the object's components, so nothing needs registering. PhysicsWorld.h says
// which pairs report and when.
class CollisionListener {
 public:
  virtual ~CollisionListener() = default;

  // A trigger pair: one of the two colliders is a trigger.
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  virtual void OnTriggerStay(Collider& /*other*/) {}
  virtual void OnTriggerExit(Collider& /*other*/) {}
  // A solid pair: neither is a trigger.
  virtual void OnCollisionEnter(const Collision& /*collision*/) {}
  virtual void OnCollisionStay(const Collision& /*collision*/) {}
  virtual void OnCollisionExit(const Collision& /*collision*/) {}
};

}  // namespace egress::physics
