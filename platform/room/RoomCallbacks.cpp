/*
 * Subscribes a component to the room service's callbacks when it is enabled and unsubscribes it
 * when disabled.
 */
#include "platform/room/RoomCallbacks.h"

#include "platform/engine/App.h"
#include "platform/room/RoomService.h"

namespace egress::room {

void RoomCallbackComponent::OnEnable() {
  RoomService::Of(app()).AddCallbackTarget(*this);
}

void RoomCallbackComponent::OnDisable() {
  RoomService::Of(app()).RemoveCallbackTarget(*this);
}

}  // namespace egress::room
