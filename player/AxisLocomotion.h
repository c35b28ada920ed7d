#pragma once

#include "platform/engine/Component.h"
#include "platform/input/KeyCode.h"

namespace egress::player {

// Turns the device's movement axes ("Horizontal" right, "Vertical" forward, each -1..1)
// into the walking input of the character on the same object, every frame, and the sprint
// key into its sprint: a press starts the character's speed change (when its stamina lets
// it), letting go ends it. It is what an on-screen stick drives; a device puts it on its
// own avatar.
class AxisLocomotion : public Component {
 public:
  static constexpr const char* HorizontalAxis = "Horizontal";
  static constexpr const char* VerticalAxis = "Vertical";
  static constexpr input::KeyCode SprintKey = input::KeyCode::LeftShift;

 protected:
  void Awake() override;
  void Update() override;
  void OnDisable() override;
};

}  // namespace egress::player
