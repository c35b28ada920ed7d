#pragma once

#include "world/ClickableSwitch.h"

namespace egress::world {

// A wall trigger of the office: a lever turned down about its right axis. A press adds
// one to the room's "TriggerClick"; from three presses every trigger of the level shows
// green (and the second office door opens).
class TriggerClick : public ClickableSwitch {
 public:
  static constexpr int GreenAfter = 2;  // presses after which every trigger is green
  float targetRotation = 90;            // degrees

 protected:
  uint8_t EventCode() const override;
  const char* Counter() const override;
  int GreenAbove() const override { return GreenAfter; }
  void Animate() override;
};

}  // namespace egress::world
