#pragma once

#include "platform/engine/Component.h"
#include "platform/input/KeyCode.h"
#include "platform/ui/UiEvent.h"

namespace egress::input {

// A switch worked by a virtual key (a letter of the keyboard, a touch key of the display):
// each press flips it, and onValueChanged tells the calls bound in the scene where it now
// stands. With raiseOnStart it tells them once when it starts, so that what it switches
// begins in its state.
//   {"type": "KeyToggle", "key": "L", "isOn": true, "raiseOnStart": true,
//    "onValueChanged": [{"target": "Lamp", "method": "GameObject.SetActive"}]}
class KeyToggle : public Component {
 public:
  KeyCode key = KeyCode::None;
  bool isOn = false;
  bool raiseOnStart = false;
  ui::UiEvent<bool> onValueChanged;

  // Sets the state; the bound calls hear of a change only.
  void SetIsOn(bool on);

 protected:
  void Start() override;
  void Update() override;
};

}  // namespace egress::input
