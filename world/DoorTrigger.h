#pragma once

#include "platform/engine/Component.h"
#include "platform/physics/CollisionListener.h"

namespace egress::world {

// The trigger volume of a door or drawer, on a child of its own (on a layer that taps do
// not hit, so that it never stands in front of what a player taps): passes what enters and
// leaves it to the handlers of its parent object.
class DoorTrigger : public Component, public physics::CollisionListener {
 public:
  void OnTriggerEnter(physics::Collider& other) override;
  void OnTriggerExit(physics::Collider& other) override;

 private:
  template <class F>
  void Tell(F&& f);
};

}  // namespace egress::world
