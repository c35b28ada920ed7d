#pragma once

#include <string>

#include "platform/engine/Component.h"
#include "platform/room/RoomCallbacks.h"
#include "platform/ui/UiEvent.h"
#include "player/LevelHooks.h"

namespace egress::world {
class ReferenceHolder;
}
namespace egress::ui {
class Slider;
}

namespace egress::menu {

// The level's pause menu: music volume and look sensitivity (kept in the preference store
// and read back when a level starts), the how-to-play dialog, the team's inventory, the
// way out of a hiding spot, the revival 2 s after the local player is caught (the try-again
// dialog shows until then), and the way back to the start menu.
class GameMenuHandler : public room::RoomCallbackComponent, public player::PauseMenu {
 public:
  static constexpr double ReviveDelaySeconds = 2;
  static constexpr double LeaveDelaySeconds = 1;
  static constexpr float SensitivityScale = 4.0f;  // of the stored "SensVal"

  Ref<ui::Slider> Slider;  // look sensitivity: its value is the stored "SensVal"
  Ref<GameObject> tutorialDialog;
  Ref<world::ReferenceHolder> referenceHolder;
  Ref<ui::Slider> volumeSlider;    // music volume, 0..1
  Ref<GameObject> tryAgainDialog;  // shown from the catch until the revival

  // The volume slider's change handler: the music's volume, stored.
  void MusicVolume(float val);
  // The sensitivity slider changed: its value is stored.
  void AdjustSensitivity();
  // The stored sensitivity goes to this device's look controller.
  void ApplySensitivity();
  void CloseTutorial();
  void MainMenu() override;
  // Rebuilds the inventory text from the room's item properties.
  void DisplayInventory();
  // The hide menu's button: the local player leaves the hiding spot.
  void StopHiding();
  // The local player was caught: the dialog shows, and 2 s later the player is back at a
  // spawn point.
  void ShowTryAgainDialog() override;
  // Leaves the room for good (not as an inactive player who may come back).
  void LeaveRoom();

  // An item kind's display name: a space before every capitalised word ("RedKey" gives
  // " Red Key"); empty or blank text gives the empty text.
  static std::string AddSpacesToSentence(const std::string& text);
  // The inventory text of the room properties, one line per kind the team holds.
  static std::string InventoryText(const room::Properties& roomProperties);

 protected:
  void Start() override;
  void OnDestroy() override;
  void OnLeftRoom() override;
  void OnDisconnected(room::DisconnectCause cause) override;

 private:
  Routine Revive();
  void LoadStartMenu();

  ui::UiEvent<float>::Token volumeToken_ = 0;
  ui::UiEvent<float>::Token sensToken_ = 0;
  // The player asked to leave: the room left (and then the disconnect) ends in the start
  // menu.
  bool leaving_ = false;
};

}  // namespace egress::menu
