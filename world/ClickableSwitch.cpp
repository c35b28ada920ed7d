/*
 * Carries a tap from one device to the same switch on the others and keeps the room's record of
 * it. A tap only raises an event; the visible press happens when that event comes back, or when
 * the switch's flag is found in the room properties. Both paths end in Press, which wasClicked
 * lets through once.
 */
#include "world/ClickableSwitch.h"

#include "platform/audio/AudioSource.h"
#include "platform/engine/App.h"
#include "platform/render/Renderer.h"
#include "platform/room/RoomCounter.h"
#include "platform/room/RoomService.h"

namespace egress::world {

void ClickableSwitch::Awake() {
  if (!source) source = GetComponent<AudioSource>();
}

void ClickableSwitch::Start() {
  if (const room::Properties* props = RoomProperties()) Restore(*props);
}

const room::Properties* ClickableSwitch::RoomProperties() const {
  const room::RoomInfo* current = room::RoomService::Of(app()).CurrentRoom();
  return current ? &current->CustomProperties() : nullptr;
}

bool ClickableSwitch::Flagged(const room::Properties& props) const {
  return room::GetValue(props, PressedKey()).AsBool();
}

void ClickableSwitch::OnRoomPropertiesChanged(const room::Properties& changed) {
  Restore(changed);
}

std::string ClickableSwitch::PressedKey() const {
  // The object's name is part of the key and also the address in the event, so switches sharing a
  // counter need different names.
  return std::string(Counter() ? Counter() : "") + "/" + gameObject().name();
}

void ClickableSwitch::Restore(const room::Properties& props) {
  if (!wasClicked && Flagged(props)) Press(true);
  // Separate from the press itself: with a threshold of 1, a count of 2 turns this switch green
  // even if nobody pressed it, and it can still be pressed.
  if (Counter() && room::GetValue(props, Counter()).AsInt() > GreenAbove()) TurnGreen();
}

void ClickableSwitch::OnButtonClicked() {
  if (wasClicked) return;
  const room::Properties* props = RoomProperties();
  // The room already holds the press, so it is shown here without raising an event or counting
  // again.
  if (props && Flagged(*props)) return Press(true);
  room::Value::Array name{room::Value(gameObject().name())};
  if (!room::RoomService::Of(app()).RaiseEvent(EventCode(), room::Value(std::move(name)),
                                               room::EventReceivers::All))
    log().Warning("'" + gameObject().name() + "' pressed outside a room: nobody hears it");
}

void ClickableSwitch::OnEventReceived(uint8_t code, const room::Value& payload, int32_t sender) {
  if (code != EventCode()) return;
  // The payload comes from another peer, so its shape is checked before the name is read.
  if (payload.Type() != room::ValueType::Array || payload.AsArray().size() != 1 ||
      payload.AsArray()[0].Type() != room::ValueType::String) {
    log().Warning("event " + std::to_string(code) + " from actor " + std::to_string(sender) +
                  " without one object name, ignored");
    return;
  }
  if (payload.AsArray()[0].AsString() != gameObject().name() || wasClicked) return;
  const room::Player* me = room::RoomService::Of(app()).LocalPlayer();
  // The event also returns to its sender, and only there does the actor number match, so one
  // device writes the count.
  if (me != nullptr && me->actorNumber == sender) Record();
  Press();
}

void ClickableSwitch::Press(bool found) {
  if (wasClicked) return;
  // Set before the effects, so a repeated event or property change cannot move the switch or play
  // the clip twice.
  wasClicked = true;
  TurnGreen();
  Animate();
  if (source && !clickSound.empty()) source->PlayOneShot(clickSound, 1);
  OnPressed(found);
}

void ClickableSwitch::TurnGreen() {
  if (targetRenderer && !greenMat.empty()) targetRenderer->set_sharedMaterial(greenMat);
}

// Once per switch, however many press it at the same moment: the pressed flag is claimed
// with the count.
void ClickableSwitch::Record() {
  if (Counter() == nullptr) return;
  std::string counter = Counter(), name = gameObject().name();
  // The strings are captured by copy, so the callback does not depend on this call's locals.
  bool sent = room::ClaimAndIncrementRoomProperty(
      *this, PressedKey(), counter, 1, [this, counter, name](const room::IncrementResult& r) {
        if (r.applied)
          log().Info("'" + name + "' pressed: " + counter + " " + std::to_string(r.value));
      });
  if (!sent) log().Info("'" + name + "' was pressed already: " + counter + " stays");
}

}  // namespace egress::world
