#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Routine.h"

namespace egress::ui {
class Text;
}

namespace egress::menu {

// The start menu's offline side: the game-mode buttons, which write the mode's presets
// to the GameManager, and the offline start button, which starts the offline game under
// the name "Player" two seconds after it is pressed.
class StartMenuUiHandler : public Component {
 public:
  enum class GameMode { Ghost = 0, Easy = 1, Normal = 2, Hard = 3, NightMare = 4, Multiplayer = 5 };

  Ref<ui::Text> ModeDetailsTxt;

  void SetGameMode(int mode);
  void OnStartGameButtonPressed();

  static constexpr double OfflineStartDelay = 2;  // seconds

 private:
  void SwitchMode(GameMode mode);
  Routine StartGameOffline();
};

}  // namespace egress::menu
