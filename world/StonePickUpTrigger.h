#pragma once

#include "platform/engine/Component.h"
#include "platform/physics/CollisionListener.h"

namespace egress {
class Outline;
}

namespace egress::world {

// A pile of stones to pick up: it sticks to what it lands on (but not to the teacher's
// desk, from which it slides on) and lights up as a player comes near. Its collider stays
// as it is.
class StonePickUpTrigger : public Component, public physics::CollisionListener {
 public:
  Ref<Outline> highlight;  // taken when the pile wakes
  bool parented = false;

  void OnCollisionEnter(const physics::Collision& collision) override;
  void OnTriggerEnter(physics::Collider& other) override;
  void OnTriggerExit(physics::Collider& other) override;

 protected:
  void Awake() override;
};

}  // namespace egress::world
