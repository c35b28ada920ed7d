#pragma once

#include <string>

#include "enemies/SpawnSchedule.h"
#include "platform/engine/Layers.h"
#include "platform/math/Quaternion.h"

namespace egress::player {
class SyncPlayer;
}

namespace egress::enemies {

// Keeps one roaming monster in play: a set time after the last one was removed (30 s after
// the level starts for the first), the master brings a new one near a random player, at a
// spawn point at least 20 m from every player and out of every player's sight, and sends it
// toward that player.
class AiInstantiater : public SpawnSchedule {
 public:
  static constexpr const char* SpawnPointTag = "SpawnPoint";
  static constexpr float SightRay = 100;

  std::string AiToInstantiate;  // the monster's template
  float waypointSearchRadius = 20;
  LayerMask WayPointMask = LayerMask::Of(layers::SpawnPoint);
  LayerMask checkPlayerVisibilityMask = LayerMask::DefaultRaycast();
  float spawnDistanceFromPlayer = 20;
  bool isKitty = false;  // the level also has the kitten, which keeps the monster away

  AiInstantiater() : SpawnSchedule("TimeToGhostSpawn", 1.2f) {}

  // Brings a monster of the template in at the point as a room object (master only) and
  // sends it toward the destination; null, with the error logged, when the room has no
  // such template.
  static GameObject* Spawn(App& app, const std::string& templateName, Vector3 point,
                           Quaternion rotation, Vector3 destination);

  bool IsItTooNearToPlayer(Vector3 point, const player::SyncPlayer& player) const;
  bool CanPlayerSeeSpawn(Vector3 point, const player::SyncPlayer& player) const;

 protected:
  bool SpawnConditions() override;
  void SpawnTick() override;

 private:
  bool Suitable(Vector3 point, const std::vector<player::SyncPlayer*>& players) const;
};

}  // namespace egress::enemies
