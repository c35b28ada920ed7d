/*
 * Forwards a pointer's press and release to Input as a key, with held_ filtering out repeats so
 * that a release is sent only after a press.
 */
#include "platform/input/TouchKeyButton.h"

#include "platform/engine/App.h"
#include "platform/input/Input.h"

namespace egress::input {

void TouchKeyButton::Hold(bool held) {
  if (held_ == held) return;
  // Recorded even when there is no Input, so IsHeld still follows the finger.
  held_ = held;
  Input* input = app().FindService<Input>();
  if (input == nullptr) return;
  if (held)
    input->PressKey(key);
  else
    input->ReleaseKey(key);
}

void TouchKeyButton::OnPointerDown(const ui::PointerEventData&) {
  Hold(true);
}

void TouchKeyButton::OnPointerUp(const ui::PointerEventData&) {
  Hold(false);
}

void TouchKeyButton::OnDisable() {
  Hold(false);  // a button hidden under the finger lets its key go
}

EGRESS_REGISTER_COMPONENT(TouchKeyButton) {
  fields.Field("key", &TouchKeyButton::key);
}

}  // namespace egress::input
