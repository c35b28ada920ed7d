#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/FixedStepTicker.h"
#include "platform/engine/Component.h"
#include "platform/engine/Layers.h"

namespace egress::physics {
class Collider;
}
namespace egress::player {
class SyncPlayer;
}

namespace egress::enemies {

// What the timed spawners share: the time of the next allowed spawn is a room property on
// the room service's shared clock, so that every peer sees one schedule and a new master
// carries it on. The master sets the first time when none is known; the derived spawner
// tests its conditions and spawns on its own ticker step.
//
// The time belongs to the level it was set in: the room keeps its properties across a
// level change, so the spawner also stores the scene ("<key>Scene") and a time from another
// level counts as unknown (otherwise the next level would spawn in its waiting time).
class SpawnSchedule : public Component {
 public:
  float startTime = 30;  // delay of the first spawn, seconds
  float spawnTime = 30;  // delay after a spawn or a removal
  bool canStartAI = false;

  // A removal happened: the next spawn comes spawnTime later, sent before the removal.
  void OnAIDestroy();
  // Writes the next spawn time: the shared clock now plus sec.
  void SetGhostSpawnTime(float sec);
  bool IsTimeToStartKnown() const;
  bool IsItTimeYet() const;
  const std::string& Key() const { return key_; }

 protected:
  SpawnSchedule(std::string key, float tickSeconds) : key_(std::move(key)), tick_(tickSeconds) {}
  void Start() override;
  void Update() override;
  // The spawner's own conditions (the master among them) and its spawn.
  virtual bool SpawnConditions() = 0;
  virtual void SpawnTick() = 0;
  bool IsMaster() const;
  double SharedTime() const;
  double ScheduledTime() const;
  // A player chosen at random, or null when there is none.
  const player::SyncPlayer* RandomPlayer() const;
  // The colliders on the mask's layers within the radius of a player (their count logged;
  // none: "cannot spawn here").
  std::vector<physics::Collider*> PointsNear(const player::SyncPlayer& player, float radius,
                                             LayerMask mask) const;

 private:
  Routine Begin();
  std::string SceneKey() const { return key_ + "Scene"; }

  std::string key_;
  float tick_;
  std::unique_ptr<core::FixedStepTicker> ticker_;
};

}  // namespace egress::enemies
