/*
 * Adds toys to the room one at a time. The base class's ticker asks SpawnConditions and, on a yes,
 * runs SpawnTick, which picks a point and a template at random and then moves the shared spawn
 * time on. That time is written only after a successful spawn, so a tick that fails leaves it due
 * and the next one tries again.
 */
#include "enemies/KittyToyInstantiater.h"

#include "enemies/Instantiater.h"
#include "enemies/KittyToy.h"
#include "platform/engine/App.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/room/RoomService.h"
#include "player/SyncPlayer.h"

namespace egress::enemies {

bool KittyToyInstantiater::SpawnConditions() {
  if (!IsMaster()) {
    log().Info("not master");
    return false;
  }
  // With 4 toys found a fifth may come; with 5 the spawn waits until one has gone.
  if (app().FindObjectsOfType<KittyToy>().size() >= MaximumToys) {
    log().Info("toys found ");
    return false;
  }
  if (!IsItTimeYet()) return false;
  log().Info("its time");
  return true;
}

void KittyToyInstantiater::SpawnTick() {
  // The player is not used further; the check holds toys back while the scene has no player.
  if (RandomPlayer() == nullptr) return;
  const std::vector<GameObject*> points = Instantiater::Present(WayPoints);
  if (points.empty() || ObjsToInstantiate.empty()) {
    log().Warning("KittyToyInstantiater on '" + gameObject().name() +
                  "' has no toy points or no toy templates");
    return;
  }
  Random& random = app().random();
  // The index relies on Range leaving out its upper bound: 3 points give 0 to 2.
  const GameObject* point = points[random.Range(0, static_cast<int>(points.size()))];
  const std::string& toy =
      ObjsToInstantiate[random.Range(0, static_cast<int>(ObjsToInstantiate.size()))];
  if (room::RoomService::Of(app()).InstantiateRoomObject(toy, point->transform().position(),
                                                         Quaternion::Identity()) == nullptr) {
    log().Error("no toy template '" + toy + "'");
    return;
  }
  log().Info("toy " + toy + " at " + point->name());
  SetGhostSpawnTime(spawnTime);
}

EGRESS_REGISTER_COMPONENT(KittyToyInstantiater) {
  fields.Field("ObjsToInstantiate", &KittyToyInstantiater::ObjsToInstantiate)
      .Field("WayPoints", &KittyToyInstantiater::WayPoints)
      .Field("startTime", &KittyToyInstantiater::startTime, 0, 3600)
      .Field("spawnTime", &KittyToyInstantiater::spawnTime, 0, 3600);
}

}  // namespace egress::enemies
