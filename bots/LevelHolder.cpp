#include "bots/LevelHolder.h"

#include "core/GameManager.h"
#include "platform/engine/App.h"
#include "world/ReferenceHolder.h"

namespace egress::bots {

world::ReferenceHolder* LevelHolder(App& app) {
  // The device's own GameManager, which every level has; asking for it does not change
  // what the device shows.
  auto* game = core::GameManager::Instance(app);
  world::ReferenceHolder* holder = game ? game->ReferenceHolder.Get() : nullptr;
  if (!holder || holder->gameObject().IsDestroyed() || !holder->gameObject().activeInHierarchy())
    return nullptr;
  return holder;
}

}  // namespace egress::bots
