/*
 * Decides when a roaming monster may appear and picks the place. SpawnConditions is the gate:
 * master only, no monster present, no kitten where the level has one, and the scheduled time
 * reached. SpawnTick then takes a random player, goes through the points around them and uses the
 * first one that Suitable accepts for all players. Only a successful spawn sets the next time from
 * spawnTime; when no point fits, the schedule is left as it was.
 */
#include "enemies/AiInstantiater.h"

#include "enemies/AICharacterControl.h"
#include "enemies/Kitty.h"
#include "platform/engine/App.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Log.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/room/RoomService.h"
#include "player/SyncPlayer.h"

namespace egress::enemies {
namespace {

// Where a player looks from: their eyes, not their feet (a ray to the feet meets the floor
// first, and a monster would appear in plain view).
Vector3 EyesOf(const player::SyncPlayer& player) {
  return player.transform().position() + Vector3::Up() * player.anchorOffset;
}

}  // namespace

// Does not touch the schedule, so the caller sets the next time itself. A monster without an
// AICharacterControl is still returned, just with no destination.
GameObject* AiInstantiater::Spawn(App& app, const std::string& templateName, Vector3 point,
                                  Quaternion rotation, Vector3 destination) {
  GameObject* monster =
      room::RoomService::Of(app).InstantiateRoomObject(templateName, point, rotation);
  if (monster == nullptr) {
    app.log().Error("no monster template '" + templateName + "'");
    return nullptr;
  }
  if (auto* control = monster->GetComponent<AICharacterControl>())
    control->SetTargetDestination(destination);
  return monster;
}

bool AiInstantiater::SpawnConditions() {
  if (!IsMaster()) {
    log().Info("not master");
    return false;
  }
  // Any creature with this control holds the spawner back, not just one it made itself.
  if (!app().FindObjectsOfType<AICharacterControl>().empty()) {
    log().Info("ai found ");
    return false;
  }
  // The kitten has the house to itself; the monster comes 15 s later than it would have.
  if (isKitty && app().FindObjectOfType<Kitty>() != nullptr) {
    // Pushed back only when due: a kitten seen before that changes nothing, and one still there
    // when the new time comes pushes it back again.
    if (IsItTimeYet()) SetGhostSpawnTime(15);
    return false;
  }
  if (!IsItTimeYet()) return false;
  log().Info("its time");
  return true;
}

bool AiInstantiater::IsItTooNearToPlayer(Vector3 point, const player::SyncPlayer& player) const {
  // Strictly less: at the default of 20, a player 19.9 m away rules the point out and one exactly
  // 20 m away does not.
  return Vector3::Distance(point, player.transform().position()) < spawnDistanceFromPlayer;
}

// Casts from the point toward the eyes and judges by the first thing hit: a wall in between hides
// the point, a collider tagged Player gives it away, even if it belongs to another player. With
// nothing hit within SightRay the point counts as hidden.
bool AiInstantiater::CanPlayerSeeSpawn(Vector3 point, const player::SyncPlayer& player) const {
  Vector3 d = EyesOf(player) - point;
  // A point almost at the eyes has no usable direction, and normalizing would divide by nearly
  // zero.
  const Vector3 direction = d.Magnitude() <= 0.00001f ? Vector3::Zero() : d.Normalized();
  auto hit = app().Service<physics::PhysicsWorld>().Raycast(
      point, direction, SightRay, checkPlayerVisibilityMask, physics::QueryTriggers::Ignore);
  if (!hit || hit->gameObject() == nullptr) return false;
  log().Info(hit->gameObject()->tag());
  return hit->gameObject()->CompareTag("Player");
}

bool AiInstantiater::Suitable(Vector3 point,
                              const std::vector<player::SyncPlayer*>& players) const {
  // One player too near or with a view is enough to reject the point. The distance test comes
  // first and spares the ray.
  for (const player::SyncPlayer* p : players) {
    if (IsItTooNearToPlayer(point, *p)) {
      log().Info("Too near");
      return false;
    }
    if (CanPlayerSeeSpawn(point, *p)) {
      log().Info("Can See");
      return false;
    }
  }
  return true;
}

void AiInstantiater::SpawnTick() {
  const std::vector<player::SyncPlayer*> players = app().FindObjectsOfType<player::SyncPlayer>();
  const player::SyncPlayer* picked = RandomPlayer();
  if (picked == nullptr) return;
  const player::SyncPlayer& chosen = *picked;
  const auto colliders = PointsNear(chosen, waypointSearchRadius, WayPointMask);
  for (physics::Collider* c : colliders) {
    if (!c->gameObject().CompareTag(SpawnPointTag)) continue;
    const Vector3 point = c->transform().position();
    if (!Suitable(point, players)) continue;
    // The destination is where the chosen player stands now, not the player as a moving target. A
    // missing template would fail at the other points too, so the search ends here with the time
    // unchanged.
    if (Spawn(app(), AiToInstantiate, point, Quaternion::Identity(),
              chosen.transform().position()) == nullptr)
      return;
    SetGhostSpawnTime(spawnTime);
    return;
  }
}

EGRESS_REGISTER_COMPONENT(AiInstantiater) {
  fields.Field("AiToInstantiate", &AiInstantiater::AiToInstantiate)
      .Field("waypointSearchRadius", &AiInstantiater::waypointSearchRadius, 0, 10000)
      .Field("WayPointMask", &AiInstantiater::WayPointMask)
      .Field("checkPlayerVisibilityMask", &AiInstantiater::checkPlayerVisibilityMask)
      .Field("spawnDistanceFromPlayer", &AiInstantiater::spawnDistanceFromPlayer, 0, 10000)
      .Field("isKitty", &AiInstantiater::isKitty)
      .Field("startTime", &AiInstantiater::startTime, 0, 3600)
      .Field("spawnTime", &AiInstantiater::spawnTime, 0, 3600);
}

}  // namespace egress::enemies
