#pragma once

#include "platform/engine/Component.h"
#include "platform/physics/CollisionListener.h"

namespace egress::world {

// A volume of a level that gives the local player breath back: the player's own avatar
// walking in finds its stamina full at once, and its ceiling at full too. Other players'
// avatars passing through change nothing on this device.
class IncreaseStamina : public Component, public physics::CollisionListener {
 public:
  static constexpr float FullStamina = 100;

  // Fills the local character's "Stamina" to FullStamina, its maximum as well.
  void IncrementStamina();
  void OnTriggerEnter(physics::Collider& other) override;
};

}  // namespace egress::world
