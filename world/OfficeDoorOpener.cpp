/*
 * Turns the room's click counters into opened doors and green lamps. Start applies what the room
 * already holds and OnRoomPropertiesChanged applies later changes, both through Follow, which
 * calls Open for a counter past its limit. Nothing here locks a door again, so a counter that
 * falls back has no effect.
 */
#include "world/OfficeDoorOpener.h"

#include "core/Constants.h"
#include "platform/engine/App.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/render/Renderer.h"
#include "platform/room/RoomService.h"
#include "world/DoorHandler.h"

namespace egress::world {

using core::Constants;

void OfficeDoorOpener::Start() {
  if (const room::RoomInfo* current = room::RoomService::Of(app()).CurrentRoom())
    Follow(current->CustomProperties());
}

void OfficeDoorOpener::OnRoomPropertiesChanged(const room::Properties& changed) {
  Follow(changed);
}

// Only the counters among `props` are looked at: a change that names neither leaves the
// doors as they are.
void OfficeDoorOpener::Follow(const room::Properties& props) {
  // The test is strict: a count of 2 leaves the second door shut, 3 opens it.
  if (room::GetValue(props, Constants::TriggerClick).AsInt() > TriggersAbove)
    Open(door2Handler.Get(), door2Renderer.Get());
  if (room::GetValue(props, Constants::ButtonClick).AsInt() > ButtonsAbove)
    Open(door1Handler.Get(), door1Renderer.Get());
}

// Runs again on later changes that carry a high count, so the type test keeps the log to one line
// per opening. A missing door does not hold back its lamp, nor the reverse.
void OfficeDoorOpener::Open(DoorHandler* door, Renderer* lamp) {
  if (door && door->doorType != DoorHandler::DoorType::Open) {
    door->doorType = DoorHandler::DoorType::Open;
    log().Info("'" + door->gameObject().Path() + "' opens to players now");
  }
  if (lamp && !greenMat.empty()) lamp->set_sharedMaterial(greenMat);
}

EGRESS_REGISTER_COMPONENT(OfficeDoorOpener) {
  fields.Field("door1Renderer", &OfficeDoorOpener::door1Renderer)
      .Field("door1Handler", &OfficeDoorOpener::door1Handler)
      .Field("door2Renderer", &OfficeDoorOpener::door2Renderer)
      .Field("door2Handler", &OfficeDoorOpener::door2Handler)
      .Field("greenMat", &OfficeDoorOpener::greenMat);
}

}  // namespace egress::world
