#pragma once

#include <string>

#include "platform/character/Ability.h"
#include "platform/engine/Ref.h"

namespace egress::character {

class Attribute;

// Sprinting: while active the character moves speedChangeMultiplier times as fast and,
// while it actually moves, spends attributeConsumption of its attribute attributeName per
// second. It stops by itself when the attribute is down to its minimum and cannot start
// again until the attribute has risen above it. With attributeName empty (or a character
// without that attribute, which is logged) it costs nothing.
class SpeedChange : public Ability {
 public:
  float speedChangeMultiplier = 2;  // [> 0]
  std::string attributeName = "Stamina";
  float attributeConsumption = 10;    // units per second of movement [>= 0]
  float minimumMovementSpeed = 0.1f;  // m/s; slower than this counts as standing still

 protected:
  void Start() override;
  void FixedUpdate() override;
  bool CanStartAbility() const override;
  float MovementSpeedMultiplier() const override { return speedChangeMultiplier; }

 private:
  Attribute* FindAttribute() const;
  Vector3 lastPosition_;
  bool measured_ = false;
};

}  // namespace egress::character
