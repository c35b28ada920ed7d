#pragma once

#include "platform/character/CharacterReport.h"
#include "platform/engine/Component.h"
#include "platform/math/Vector3.h"

namespace egress::character {

// The health of a character or an enemy: damage, healing, immediate death. Health starts
// at maxHealth; damage that brings it to zero kills. Each change raises its notification
// on the object ("OnDamage", then "OnDeath" when the damage killed; "OnHeal") and goes to
// the object's other copies through its CharacterReportRelay.
class Health : public Component {
 public:
  float maxHealth = 100;  // [> 0]

  float Value() const { return value_; }
  bool IsAlive() const { return alive_; }

  // Ignored when dead, or for an amount that is not a positive number.
  void Damage(float amount, Vector3 position = {}, Vector3 force = {},
              GameObject* attacker = nullptr);
  // Up to maxHealth. Healing a dead character above zero brings it back to life (an enemy
  // is healed after its death so that it can be hurt again when it revives).
  void Heal(float amount);
  // Death now, whatever the health; nothing when already dead.
  void ImmediateDeath(Vector3 position = {}, Vector3 force = {}, GameObject* attacker = nullptr);
  // Full health and alive, without a notification (the respawner's part of a respawn).
  void Restore();

  // A report of this character's other copy: adopt its health, raise its notification.
  void Apply(const CharacterReport& report);

 protected:
  void Awake() override;

 private:
  void Report(CharacterReport report);

  float value_ = 0;
  bool alive_ = true;
};

}  // namespace egress::character
