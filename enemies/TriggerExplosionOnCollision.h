#pragma once

#include <string>

#include "platform/engine/Component.h"
#include "platform/physics/CollisionListener.h"

namespace egress::enemies {

// A wooden barrier that bursts when a monster walks into it, on every peer by the peer's own
// copy of the monster: a burst of splinters, a crack, and the barrier is no longer drawn
// (its colliders stay as they are). Players walk through it unharmed.
class TriggerExplosionOnCollision : public Component, public physics::CollisionListener {
 public:
  static constexpr const char* EnemyTag = "EnemyAI";
  static constexpr double EffectSeconds = 0.1;

  std::string damageSound;  // sound group of the crack
  std::string woodFX;       // template of the burst effect

  int Bursts() const { return bursts_; }

 protected:
  void OnTriggerEnter(physics::Collider& other) override;

 private:
  Routine Burst();

  int bursts_ = 0;
};

}  // namespace egress::enemies
