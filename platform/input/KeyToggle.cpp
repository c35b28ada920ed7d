/*
 * Polls one virtual key at each update and passes every flip through SetIsOn, which stores the
 * state and tells the bound calls.
 */
#include "platform/input/KeyToggle.h"

#include "platform/engine/App.h"
#include "platform/input/Input.h"

namespace egress::input {

void KeyToggle::Start() {
  if (raiseOnStart) onValueChanged.Invoke(isOn);
}

void KeyToggle::Update() {
  const Input* input = app().FindService<Input>();
  if (input != nullptr && input->GetKeyDown(key)) SetIsOn(!isOn);
}

void KeyToggle::SetIsOn(bool on) {
  if (on == isOn) return;
  // Stored before the calls run, so a bound call that reads isOn sees the new state.
  isOn = on;
  onValueChanged.Invoke(isOn);
}

EGRESS_REGISTER_COMPONENT(KeyToggle) {
  fields.Field("key", &KeyToggle::key)
      .Field("isOn", &KeyToggle::isOn)
      .Field("raiseOnStart", &KeyToggle::raiseOnStart)
      .Custom("onValueChanged", ui::UiEventField(&KeyToggle::onValueChanged));
}

}  // namespace egress::input
