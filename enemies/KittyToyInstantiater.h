#pragma once

#include <string>
#include <vector>

#include "enemies/SpawnSchedule.h"
#include "platform/engine/Ref.h"

namespace egress::enemies {

// Scatters the kitten's toys on the shared schedule (60 s after the level starts, then one
// every 30 s): the master puts a random toy template at a random point while fewer than
// five toys lie about.
class KittyToyInstantiater : public SpawnSchedule {
 public:
  static constexpr int MaximumToys = 5;

  std::vector<std::string> ObjsToInstantiate;  // the toy templates
  std::vector<Ref<GameObject>> WayPoints;      // where toys appear

  KittyToyInstantiater() : SpawnSchedule("TimeToToySpawn", 1.6f) {
    startTime = 60;
    spawnTime = 30;
  }

 protected:
  bool SpawnConditions() override;
  void SpawnTick() override;
};

}  // namespace egress::enemies
