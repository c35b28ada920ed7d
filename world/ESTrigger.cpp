/*
 * Supplies the parts of a ClickableSwitch that are particular to this switch: its room key and
 * event code, the room flag, the lever's turn and the unlocking of its door. The flag is stored
 * under the same key that PressedKey returns.
 */
#include "world/ESTrigger.h"

#include "core/Constants.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/App.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/render/Renderer.h"
#include "platform/room/RoomService.h"
#include "platform/tween/Tweens.h"
#include "world/DoorHandler.h"

namespace egress::world {

// The object's name is the key, so two switches of the same name in a level would share one flag,
// and renaming the object changes the property it uses.
std::string ESTrigger::PressedKey() const {
  return gameObject().name();
}

uint8_t ESTrigger::EventCode() const {
  return core::Constants::TriggerClickEventCode;
}

// Setting the flag twice sets it once; nothing is counted.
void ESTrigger::Record() {
  room::RoomService::Of(app()).SetRoomProperties({{PressedKey(), room::Value(true)}});
}

void ESTrigger::Animate() {
  if (GameObject* lever = ObjToRotate.Get())
    app().Service<Tweens>().RotateAroundLocalAxis(lever->transform(), Vector3::Down(),
                                                  targetRotation, duration);
}

// The door is unlocked whether the press is new or found on joining; `found` holds back the sound
// alone.
void ESTrigger::OnPressed(bool found) {
  if (doorToUnlock) doorToUnlock->doorType = DoorHandler::DoorType::Open;
  // The door's lamp sounds as it turns green (a joiner finds it green).
  if (targetRenderer && !found)
    if (auto* lamp = targetRenderer->GetComponent<AudioSource>()) lamp->Play();
}

EGRESS_REGISTER_COMPONENT(ESTrigger) {
  fields.Field("ObjToRotate", &ESTrigger::ObjToRotate)
      .Field("targetRotation", &ESTrigger::targetRotation, -360, 360)
      .Field("duration", &ESTrigger::duration, 0, 10)
      .Field("clickSound", &ESTrigger::clickSound)
      .Field("wasClicked", &ESTrigger::wasClicked)
      .Field("source", &ESTrigger::source)
      .Field("doorToUnlock", &ESTrigger::doorToUnlock)
      .Field("greenMat", &ESTrigger::greenMat)
      .Field("targetRenderer", &ESTrigger::targetRenderer);
}

}  // namespace egress::world
