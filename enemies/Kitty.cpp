#include "enemies/Kitty.h"

#include "enemies/KittyInstantiater.h"
#include "platform/engine/App.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/room/RoomService.h"

namespace egress::enemies {

void Kitty::Start() {
  Invoke([this] { Expire(); }, LifeSeconds, "Expire");
}

// A master that took over while the kitten was about removes it when its own copy's time
// is up.
void Kitty::Expire() {
  room::RoomService& room = room::RoomService::Of(app());
  if (!room.IsMasterClient()) return;
  if (auto* spawner = app().FindObjectOfType<KittyInstantiater>())
    spawner->OnAIDestroy();
  else
    log().Warning("no KittyInstantiater in the level; the kitten goes unscheduled");
  log().Info("the kitten leaves");
  room.Destroy(gameObject());
}

EGRESS_REGISTER_COMPONENT(Kitty) {}

}  // namespace egress::enemies
