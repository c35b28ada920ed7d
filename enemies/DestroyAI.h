#pragma once

#include <memory>

#include "core/FixedStepTicker.h"
#include "platform/engine/Component.h"

namespace egress::enemies {

class AICharacterControl;

// Removes a monster that lost the players: 15 s after it appears, or when a chase ends or
// its round cannot be walked, removal is pending; the master then deletes it at the first
// 0.35 s tick at which it is not chasing and no player within reach has it in sight, and
// tells the level's spawner, so that the next one comes on the schedule.
class DestroyAI : public Component {
 public:
  static constexpr double PendingAfterSeconds = 15;
  static constexpr float TickSeconds = 0.35f;

  bool destroyAI = false;  // removal pending
  float searchDistance = 100;
  bool destroyAfterStopFollow = false;  // remove at once when a chase ends

  // Master only.
  void StartDestroyAI();
  void StopDestroyAI();

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  void RemovalTick();
  bool AnyPlayerSees() const;
  void Remove();

  AICharacterControl* control_ = nullptr;
  std::unique_ptr<core::FixedStepTicker> ticker_;
};

}  // namespace egress::enemies
