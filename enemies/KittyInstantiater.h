#pragma once

#include <string>

#include "enemies/SpawnSchedule.h"
#include "platform/engine/Layers.h"

namespace egress::enemies {

// Brings the kitten into the house on the shared schedule (60 s after the level starts,
// then 30 s after each one went): the master puts it at the first "GameController" point
// within 40 m of a random player, while no monster roams and no kitten is about.
class KittyInstantiater : public SpawnSchedule {
 public:
  static constexpr const char* PointTag = "GameController";

  std::string AiToInstantiate;  // the kitten's template
  float waypointSearchRadius = 40;
  LayerMask WayPointMask = LayerMask::Of(layers::SpawnPoint);
  LayerMask checkPlayerVisibilityMask = LayerMask::DefaultRaycast();  // not used
  float spawnDistanceFromPlayer = 5;                                  // not used

  KittyInstantiater() : SpawnSchedule("TimeToKittySpawn", 1.4f) {
    startTime = 60;
    spawnTime = 30;
  }

 protected:
  bool SpawnConditions() override;
  void SpawnTick() override;
};

}  // namespace egress::enemies
