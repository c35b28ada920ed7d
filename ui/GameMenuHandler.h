#pragma once

#include "platform/engine/Component.h"
#include "player/LevelHooks.h"

namespace egress::world {
class ReferenceHolder;
}

namespace egress::menu {

// The level's pause menu, as far as a death goes: the revival 2 s after the local player
// is caught, and the way back to the start menu (leaving the room).
class GameMenuHandler : public Component, public player::PauseMenu {
 public:
  static constexpr double ReviveDelaySeconds = 2;
  static constexpr double LeaveDelaySeconds = 1;

  Ref<world::ReferenceHolder> referenceHolder;

  void ShowTryAgainDialog() override;
  void MainMenu() override;
  // Leaves the room for good (not as an inactive player who may come back).
  void LeaveRoom();

 protected:
  void Start() override;

 private:
  Routine Revive();
};

}  // namespace egress::menu
