/*
 * Waits a second after Start and only then asks whether this peer is the master, so the role held
 * at that moment decides, not the one held at the start. The objects appear in list order, all at
 * this component's position and unrotated.
 */
#include "net/SceneHandler.h"

#include "platform/engine/App.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/room/RoomService.h"

namespace egress::net {

void SceneHandler::Start() {
  StartRoutine(CreateSharedObjects());
}

Routine SceneHandler::CreateSharedObjects() {
  co_await WaitSeconds(1);
  auto& service = room::RoomService::Of(app());
  if (!service.IsMasterClient()) co_return;
  Vector3 position = transform().position();
  for (const std::string& name : objsToInstantiate)
    service.InstantiateRoomObject(name, position, Quaternion::Identity());
}

EGRESS_REGISTER_COMPONENT(SceneHandler) {
  fields.Field("keepRoomsOpenAtStart", &SceneHandler::keepRoomsOpenAtStart)
      .Field("isLevelFinished", &SceneHandler::isLevelFinished)
      .Field("objsToInstantiate", &SceneHandler::objsToInstantiate);
}

}  // namespace egress::net
