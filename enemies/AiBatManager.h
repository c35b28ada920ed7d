#pragma once

#include "platform/engine/Component.h"
#include "platform/physics/CollisionListener.h"

namespace egress::enemies {

class AICharacterControl;

// A monster's weapon volume: a player it touches while a swing is live is hit, once per
// swing. A player already inside the volume when the swing starts is hit as well (there is
// no arm to sweep into them headless). The hit goes to the player's own device, which
// decides it.
class AiBatManager : public Component, public physics::CollisionListener {
 protected:
  void Start() override;
  void OnTriggerEnter(physics::Collider& other) override { Touch(other); }
  void OnTriggerStay(physics::Collider& other) override { Touch(other); }

 private:
  void Touch(physics::Collider& other);

  AICharacterControl* owner_ = nullptr;
};

}  // namespace egress::enemies
