/*
 * Brings the kitten in on a schedule of its own. SpawnConditions passes only on the master, with
 * no kitten and no AICharacterControl in the level and the time reached. SpawnTick then uses the
 * first tagged point near a random player, without testing distance or sight.
 */
#include "enemies/KittyInstantiater.h"

#include "enemies/AICharacterControl.h"
#include "enemies/Kitty.h"
#include "platform/engine/App.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/physics/Collider.h"
#include "platform/room/RoomService.h"

namespace egress::enemies {

bool KittyInstantiater::SpawnConditions() {
  if (!IsMaster()) {
    log().Info("not master");
    return false;
  }
  if (app().FindObjectOfType<Kitty>() != nullptr) return false;
  // The counterpart of the isKitty check in AiInstantiater: each spawner waits while the other's
  // creature is about.
  if (!app().FindObjectsOfType<AICharacterControl>().empty()) {
    log().Info("ai found ");
    return false;
  }
  if (!IsItTimeYet()) return false;
  log().Info("its time");
  return true;
}

void KittyInstantiater::SpawnTick() {
  const player::SyncPlayer* chosen = RandomPlayer();
  if (chosen == nullptr) return;
  const auto points = PointsNear(*chosen, waypointSearchRadius, WayPointMask);
  // No points at all near this player is an ordinary case and passes silently; the warning below
  // is for points that lack the tag.
  if (points.empty()) return;
  for (physics::Collider* c : points) {
    if (!c->gameObject().CompareTag(PointTag)) continue;
    if (room::RoomService::Of(app()).InstantiateRoomObject(
            AiToInstantiate, c->transform().position(), Quaternion::Identity()) == nullptr) {
      log().Error("no kitten template '" + AiToInstantiate + "'");
      return;
    }
    log().Info("kitten at " + c->gameObject().name());
    // Only a kitten that was really created moves the time on; the returns above leave it as it
    // was, so the spawn remains due.
    SetGhostSpawnTime(spawnTime);
    return;
  }
  // Points on the layer, but none meant for the kitten: a fault of the level.
  log().Warning("no point tagged \"" + std::string(PointTag) + "\" near the player");
}

EGRESS_REGISTER_COMPONENT(KittyInstantiater) {
  fields.Field("AiToInstantiate", &KittyInstantiater::AiToInstantiate)
      .Field("waypointSearchRadius", &KittyInstantiater::waypointSearchRadius, 0, 10000)
      .Field("WayPointMask", &KittyInstantiater::WayPointMask)
      .Field("checkPlayerVisibilityMask", &KittyInstantiater::checkPlayerVisibilityMask)
      .Field("spawnDistanceFromPlayer", &KittyInstantiater::spawnDistanceFromPlayer, 0, 10000)
      .Field("startTime", &KittyInstantiater::startTime, 0, 3600)
      .Field("spawnTime", &KittyInstantiater::spawnTime, 0, 3600);
}

}  // namespace egress::enemies
