#pragma once

#include "platform/engine/Component.h"
#include "platform/input/KeyCode.h"
#include "platform/ui/PointerHandler.h"

namespace egress::input {

// An on-screen button of the touch controls that holds a virtual key while a finger
// presses it (the throw button holds M, the push-to-talk button P).
class TouchKeyButton : public Component, public ui::PointerHandler {
 public:
  KeyCode key = KeyCode::None;

  bool IsHeld() const { return held_; }
  void OnPointerDown(const ui::PointerEventData& event) override;
  void OnPointerUp(const ui::PointerEventData& event) override;

 protected:
  void OnDisable() override;

 private:
  void Hold(bool held);
  bool held_ = false;
};

}  // namespace egress::input
