#pragma once

#include <cstdint>

#include "platform/engine/Component.h"
#include "platform/math/Vector3.h"
#include "platform/physics/CollisionListener.h"

namespace egress::character {
class Health;
}

namespace egress::enemies {

class AICharacterControl;

// What hurts a monster: a thrown stone entering its volume, and its health's damage and
// death reports (which reach every peer's copy).
class EnemyDamage : public Component, public physics::CollisionListener {
 public:
  Ref<AICharacterControl> _control;
  Ref<character::Health> _health;
  float HealthAmt = 120;  // healed back after a death

  void TakeDamage();
  void HitDamage();
  void OnDamage(float amount, Vector3 position, Vector3 force, GameObject* attacker);
  void OnDeath(Vector3 position, Vector3 force, GameObject* attacker);
  void Heal();

 protected:
  void Start() override;
  void OnDestroy() override;
  // Only a stone in flight hurts: the piles a stone is taken from carry the tag as well.
  void OnTriggerEnter(physics::Collider& other) override;

 private:
  uint64_t damageToken_ = 0, deathToken_ = 0;
};

}  // namespace egress::enemies
