#pragma once

#include <string>

#include "platform/engine/Component.h"
#include "platform/math/Vector3.h"

namespace egress::character {

// Tells a character's animator how fast its body goes over the ground, on every copy of it
// (the owner's walks, the others' follow the network): the float parameter is the ground
// speed over fullSpeed, damped, so that the walk clip and its markers play while it moves.
//   {"type": "LocomotionAnimator", "parameter": "Forward", "fullSpeed": 4.5, "dampTime": 0.1}
class LocomotionAnimator : public Component {
 public:
  static constexpr float MaxForward = 2;

  std::string parameter = "Forward";
  float fullSpeed = 4.5f;  // m/s that give 1 [> 0]
  float dampTime = 0.1f;   // seconds of lag [>= 0]

 protected:
  void Start() override;
  void Update() override;

 private:
  Vector3 last_;
};

}  // namespace egress::character
