#pragma once

#include "platform/character/CharacterReport.h"
#include "platform/engine/Component.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"

namespace egress::character {

// Brings a character back: at a position and rotation, with full health, raising
// "OnRespawn" on the object and on the object's other copies (through its
// CharacterReportRelay). The character is moved through its locomotion when it has one,
// and its networked transform snaps the other copies there instead of smoothing the jump.
class Respawner : public Component {
 public:
  // moveCharacter false leaves the character where it is (the rotation too).
  void Respawn(Vector3 position, Quaternion rotation, bool moveCharacter = true);

  // A report of this character's other copy: restore its health, raise the notification.
  void Apply(const CharacterReport& report);

 private:
  void Move(Vector3 position, Quaternion rotation);
};

}  // namespace egress::character
