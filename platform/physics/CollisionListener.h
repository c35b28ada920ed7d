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
  virtual void OnTriggerStay(Collider& /*other*/) { staysUnheard_ |= TriggerStays; }
  virtual void OnTriggerExit(Collider& /*other*/) {}
  // A solid pair: neither is a trigger.
  virtual void OnCollisionEnter(const Collision& /*collision*/) {}
  virtual void OnCollisionStay(const Collision& /*collision*/) { staysUnheard_ |= SolidStays; }
  virtual void OnCollisionExit(const Collision& /*collision*/) {}

  // False once the listener was told a Stay of that kind and its class does not handle it
  // (the version above ran). The world then tells it no more of them: a big trigger
  // overlapping the level's walls would otherwise be told about each of them every step.
  bool HearsStays(bool trigger) const {
    return (staysUnheard_ & (trigger ? TriggerStays : SolidStays)) == 0;
  }

 private:
  static constexpr unsigned TriggerStays = 1, SolidStays = 2;
  unsigned staysUnheard_ = 0;
};

}  // namespace egress::physics
