#pragma once

#include <cstdint>

#include "platform/engine/Component.h"

namespace egress::enemies {

// A monster's kind and its speeds: the kind picks the patrol and chase speeds (the first
// three kinds from tunables read when the monster starts), unless the template sets its own.
class AIManager : public Component {
 public:
  // Stored as a plain 32-bit number: a kind outside the list walks and chases at 4 m/s.
  enum AIType : int32_t { Bacteria = 0, PartyGoer = 1, SkinStealer = 2, Kitty = 3, Floaty = 4 };

  bool enableCustomSpeed = false;
  float patrolSpeed = 0;  // m/s, with enableCustomSpeed
  float chaseSpeed = 0;   // m/s, with enableCustomSpeed
  int32_t ai = Bacteria;

  float GetPatrolSpeed() const;
  float GetChaseSpeed() const;
};

}  // namespace egress::enemies
