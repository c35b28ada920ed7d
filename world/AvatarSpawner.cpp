/*
 * Brings the local player into the level through one coroutine begun at start. It waits for a
 * connected room, publishes the skin index as a player property, reads the room's countdown flag
 * to choose the spawn point, then creates the avatar over the network and hands it to the level
 * registry and the main camera. Without a registry, or when the avatar cannot be created, the
 * routine logs an error and ends, with the skin already published.
 */
#include "world/AvatarSpawner.h"

#include "core/GameManager.h"
#include "core/Skins.h"
#include "net/RoomKeys.h"
#include "platform/character/CameraController.h"
#include "platform/engine/App.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/room/RoomService.h"
#include "world/ReferenceHolder.h"

namespace egress::world {

void AvatarSpawner::Start() {
  StartRoutine(Spawn());
}

void AvatarSpawner::PublishSkin() {
  auto* gm = core::GameManager::Instance(app());
  int index = core::SkinIndex(gm->skin);
  if (index < 0) {
    log().Warning("Skin '" + gm->skin + "' not found, using Default");
    // An unknown skin falls back to the first entry, so a negative index is not published.
    index = 0;
  }
  gm->SetPlayerPropertyInt(index, net::playerkeys::Skin);
  log().Info("Skin index " + std::to_string(index));
}

Routine AvatarSpawner::Spawn() {
  auto& service = room::RoomService::Of(app());
  // The skin, the countdown flag and the avatar all go through the room, so this wait has to stay
  // first.
  co_await WaitUntil([&service] { return service.InRoom() && service.IsConnected(); });
  PublishSkin();
  auto* gm = core::GameManager::Instance(app());
  bool countDown = gm->GetRoomPropertyBool(net::roomkeys::CountDownEnabled);
  log().Info(std::string("CountDownEnabled ") + (countDown ? "True" : "False"));
  ReferenceHolder* holder = gm->ReferenceHolder.Get();
  if (holder == nullptr) {
    log().Error("No level registry to spawn the avatar in");
    co_return;
  }
  Vector3 point;
  if (countDown) {
    log().Info("Spawning in waitArea");
    point = holder->GetWaitingAreaSpawnPoint();
  } else {
    log().Info("Spawning in rArea");
    point = holder->GetPlayerSpawnPoint();
  }
  GameObject* avatar = service.Instantiate(avatarTemplate, point, Quaternion::Identity());
  if (avatar == nullptr) {
    log().Error("The avatar '" + avatarTemplate + "' could not be spawned");
    co_return;
  }
  // Set only after the null check, so a failed spawn leaves the registry's previous value alone.
  holder->character = avatar;
  if (auto* camera = character::CameraController::Main(app()))
    camera->Bind(*avatar);
  else
    log().Warning("No main camera to look through the avatar's eyes");
}

EGRESS_REGISTER_COMPONENT(AvatarSpawner) {
  fields.Field("avatarTemplate", &AvatarSpawner::avatarTemplate);
}

}  // namespace egress::world
