#pragma once

#include <cstdint>

#include "platform/engine/Ref.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"

namespace egress {
class GameObject;
}

namespace egress::character {

// A change in the life of one copy of a character, told to its other copies so that every
// peer's copy of an avatar takes the same damage, dies and respawns, and raises the same
// notifications ("OnDamage", "OnHeal", "OnDeath", "OnRespawn").
struct CharacterReport {
  enum class Kind : uint8_t { Damage, Heal, Death, Respawn };
  Kind kind = Kind::Damage;
  float amount = 0;          // of damage or healing
  float health = 0;          // the health after the change, which every copy adopts
  Vector3 position;          // where the hit landed, or where the character respawned
  Vector3 force;             // of the hit
  Quaternion rotation;       // of the respawned character
  Ref<GameObject> attacker;  // the network layer sends its own identifier of the object
};

// The network's side of a character's life: a component on the avatar, provided by the
// layer that ties the avatar's copies together. The kit hands it every report made on this
// copy (which has already applied it) for the other copies; there the network layer calls
// ReceiveCharacterReport. Without a relay on the object, reports stay on this copy.
class CharacterReportRelay {
 public:
  virtual ~CharacterReportRelay() = default;
  virtual void RelayCharacterReport(const CharacterReport& report) = 0;
};

// The network's side of a shot at a character whose life one device decides (a monster the
// master runs, an avatar its owner runs): a component on the character's object. The kit
// hands it a shot's damage first; true means the relay took the shot (sent it to the device
// that decides, or refused it), and the kit leaves this copy's health alone.
class DamageRelay {
 public:
  virtual ~DamageRelay() = default;
  virtual bool RelayDamage(float amount, Vector3 position, Vector3 force) = 0;
};

// Hands a report made on this copy to the object's relay, if it has one.
void RelayCharacterReport(GameObject& object, const CharacterReport& report);

// Applies a report that came from another copy of the object: its Health or Respawner
// takes the change and raises the notification on this copy. False, with a log line, when
// the report carries values that are not finite or the object lacks the component.
bool ReceiveCharacterReport(GameObject& object, const CharacterReport& report);

}  // namespace egress::character
