#pragma once

#include "world/ClickableSwitch.h"

namespace egress::world {

class DoorHandler;

// An electrical switch: its lever turns down, its lamp goes green and sounds, and its door
// opens to players from then on. The room keeps the bool named after the switch's scene
// object, so a player who joins later finds the switch thrown and the door unlocked.
class ESTrigger : public ClickableSwitch {
 public:
  Ref<GameObject> ObjToRotate;  // the lever
  float targetRotation = 90;    // degrees
  Ref<DoorHandler> doorToUnlock;

  std::string PressedKey() const override;

 protected:
  uint8_t EventCode() const override;
  void Record() override;
  void Animate() override;
  void OnPressed(bool found) override;
};

}  // namespace egress::world
