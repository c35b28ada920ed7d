#include "ui/GameMenuHandler.h"

#include "core/GameManager.h"
#include "net/RoomKeys.h"
#include "platform/engine/App.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/room/RoomService.h"
#include "player/SyncPlayer.h"
#include "world/ReferenceHolder.h"

namespace egress::menu {

void GameMenuHandler::Start() {
  auto* gm = core::GameManager::Instance(app());
  if (gm == nullptr) return;
  referenceHolder = gm->ReferenceHolder;
  gm->ShowingAds = false;
}

void GameMenuHandler::ShowTryAgainDialog() {
  StartRoutine(Revive());
}

Routine GameMenuHandler::Revive() {
  co_await WaitSeconds(ReviveDelaySeconds);
  world::ReferenceHolder* holder = referenceHolder.Get();
  if (holder == nullptr) {
    auto* gm = core::GameManager::Instance(app());
    holder = gm ? gm->ReferenceHolder.Get() : nullptr;
  }
  GameObject* character = holder ? holder->character.Get() : nullptr;
  auto* player = character ? character->GetComponent<player::SyncPlayer>() : nullptr;
  if (player == nullptr) {
    log().Warning("No local player to revive");
    co_return;
  }
  player->Respawn();
}

void GameMenuHandler::MainMenu() {
  log().Info("quit");
  auto& service = room::RoomService::Of(app());
  if (service.InRoom()) {
    auto* gm = core::GameManager::Instance(app());
    if (gm && gm->IsEnemy) {
      int enemies = gm->GetRoomPropertyInt(net::roomkeys::Enemies);
      if (enemies > 0) gm->SetPropertyInt(enemies - 1, net::roomkeys::Enemies);
    }
    Invoke([this] { LeaveRoom(); }, LeaveDelaySeconds, "LeaveRoom");
    return;
  }
  if (service.IsConnected()) {
    service.Disconnect();
    return;
  }
  app().scenes().LoadSceneAsync(0);
}

void GameMenuHandler::LeaveRoom() {
  room::RoomService::Of(app()).LeaveRoom(false);
}

EGRESS_REGISTER_COMPONENT(GameMenuHandler) {}

}  // namespace egress::menu
