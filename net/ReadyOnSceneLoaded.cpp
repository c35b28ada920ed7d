#include "net/ReadyOnSceneLoaded.h"

#include "net/PropertyHelper.h"
#include "platform/engine/App.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/room/RoomService.h"

namespace egress::net {

void ReadyOnSceneLoaded::OnEnable() {
  SceneManager& scenes = app().scenes();
  changed_ = scenes.activeSceneChanged.Subscribe([this](Scene, Scene) { ActiveSceneChanged(); });
  loaded_ = scenes.sceneLoaded.Subscribe([this](Scene, LoadSceneMode) { SceneLoaded(); });
}

void ReadyOnSceneLoaded::OnDisable() {
  app().scenes().activeSceneChanged.Unsubscribe(changed_);
  app().scenes().sceneLoaded.Unsubscribe(loaded_);
}

void ReadyOnSceneLoaded::ActiveSceneChanged() {
  auto& service = room::RoomService::Of(app());
  if (const room::Player* local = service.LocalPlayer()) PlayerExt::SetReady(*local, false);
  service.SetMessageQueueRunning(false);
}

void ReadyOnSceneLoaded::SceneLoaded() {
  auto& service = room::RoomService::Of(app());
  service.SetMessageQueueRunning(true);
  if (const room::Player* local = service.LocalPlayer()) PlayerExt::SetReady(*local, true);
}

EGRESS_REGISTER_COMPONENT(ReadyOnSceneLoaded) {}

}  // namespace egress::net
