#pragma once

#include "platform/engine/Component.h"
#include "platform/physics/CollisionListener.h"

namespace egress::enemies {

// A volume on a creature: a player walking into it makes the master send the creature away
// (its removal routine, which waits until nobody sees it).
class DestroyKittyOnTrigger : public Component, public physics::CollisionListener {
 public:
  static constexpr const char* PlayerTag = "Player";

 protected:
  void OnTriggerEnter(physics::Collider& other) override;
};

}  // namespace egress::enemies
