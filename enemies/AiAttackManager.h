#pragma once

#include "platform/engine/Component.h"
#include "platform/physics/CollisionListener.h"

namespace egress::enemies {

class AICharacterControl;

// A monster whose touch is its attack: every player it touches is hit, swing or not.
class AiAttackManager : public Component, public physics::CollisionListener {
 protected:
  void Start() override;
  void OnTriggerEnter(physics::Collider& other) override;

 private:
  AICharacterControl* owner_ = nullptr;
};

}  // namespace egress::enemies
