/*
 * Pauses the room's message queue when the active scene changes and starts it again when a scene
 * has loaded, with the local player's ready flag following. holding_ records a pause that is still
 * open. If the component is disabled in that state, a one-time subscription takes over the resume.
 */
#include "net/ReadyOnSceneLoaded.h"

#include <memory>

#include "net/PropertyHelper.h"
#include "platform/engine/App.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/room/RoomService.h"

namespace egress::net {

void ReadyOnSceneLoaded::OnEnable() {
  SceneManager& scenes = app().scenes();
  changed_ = scenes.activeSceneChanged.Subscribe([this](Scene, Scene) { ActiveSceneChanged(); });
  loaded_ = scenes.sceneLoaded.Subscribe([this](Scene, LoadSceneMode) {
    holding_ = false;
    Resume(app());
  });
}

void ReadyOnSceneLoaded::OnDisable() {
  app().scenes().activeSceneChanged.Unsubscribe(changed_);
  app().scenes().sceneLoaded.Unsubscribe(loaded_);
  if (holding_) HandOverResume();
  holding_ = false;
}

void ReadyOnSceneLoaded::ActiveSceneChanged() {
  auto& service = room::RoomService::Of(app());
  if (const room::Player* local = service.LocalPlayer()) PlayerExt::SetReady(*local, false);
  service.SetMessageQueueRunning(false);
  holding_ = true;
}

void ReadyOnSceneLoaded::Resume(App& app) {
  auto& service = room::RoomService::Of(app);
  service.SetMessageQueueRunning(true);
  if (const room::Player* local = service.LocalPlayer()) PlayerExt::SetReady(*local, true);
}

void ReadyOnSceneLoaded::HandOverResume() {
  App& device = app();
  Event<Scene, LoadSceneMode>& loaded = device.scenes().sceneLoaded;
  // The handler needs its own token to unsubscribe, but the token exists only once Subscribe has
  // returned, so both sides share this cell.
  auto token = std::make_shared<Event<>::Token>(0);
  *token = loaded.Subscribe([&device, &loaded, token](Scene, LoadSceneMode) {
    loaded.Unsubscribe(*token);
    Resume(device);
  });
}

EGRESS_REGISTER_COMPONENT(ReadyOnSceneLoaded) {}

}  // namespace egress::net
