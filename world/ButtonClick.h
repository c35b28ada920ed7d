#pragma once

#include "world/ClickableSwitch.h"

namespace egress::world {

// A push button of the office. A press adds one to the room's "ButtonClick"; from two
// presses on every button of the level shows green (and the first office door opens).
class ButtonClick : public ClickableSwitch {
 public:
  static constexpr int GreenAfter = 1;  // presses after which every button is green
  float targetPosition = 90;            // local x offset of the pushed-in button

 protected:
  uint8_t EventCode() const override;
  const char* Counter() const override;
  int GreenAbove() const override { return GreenAfter; }
  void Animate() override;
};

}  // namespace egress::world
