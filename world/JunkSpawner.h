#pragma once

#include <string>

#include "platform/engine/Component.h"
#include "platform/physics/CollisionListener.h"

namespace egress::world {

// A place where junk (such as stones) lies for the local player alone: while the zone that
// travels with the player (tagged "Scanner") overlaps the spawner on the same floor, one
// item from the pool lies there; when the zone leaves, the item goes back to the pool.
// Picking the item up ends the spawner. Nothing of it goes over the network.
class JunkSpawner : public Component, public physics::CollisionListener {
 public:
  static constexpr const char* ScannerTag = "Scanner";
  static constexpr float OtherFloor = 3;  // metres along the player's up: another floor

  std::string spawnObj;  // the template of the junk item
  Ref<GameObject> spawned;

 protected:
  void Start() override;
  void OnTriggerEnter(physics::Collider& other) override;
  void OnTriggerExit(physics::Collider& other) override;
};

}  // namespace egress::world
