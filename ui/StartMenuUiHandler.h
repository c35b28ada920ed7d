#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Routine.h"

namespace egress::ui {
class Text;
}

namespace egress::menu {

// The start menu's offline side: the game-mode buttons, which write the mode's presets
// to the GameManager, and the offline start button, which starts the offline game under
// the name "Player" two seconds after it is pressed. When the menu comes up it clears
// what a game left behind (players and monsters, the room connection, the paused
// sounds of an escape) and fills the player's hand with stones.
class StartMenuUiHandler : public Component {
 public:
  enum class GameMode { Ghost = 0, Easy = 1, Normal = 2, Hard = 3, NightMare = 4, Multiplayer = 5 };

  Ref<ui::Text> ModeDetailsTxt;

  void Start() override;
  void SetGameMode(int mode);
  void OnStartGameButtonPressed();

  static constexpr double OfflineStartDelay = 2;  // seconds
  // Stones are practically unlimited from the first visit of the menu on.
  static constexpr int StonesInHand = 10'000'000;

 private:
  void ClearLastGame();
  void SwitchMode(GameMode mode);
  Routine StartGameOffline();
};

}  // namespace egress::menu
