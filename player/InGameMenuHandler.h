#pragma once

#include <cstdint>

#include "platform/engine/Component.h"
#include "platform/engine/Layers.h"

namespace egress {
class AudioSource;
}
namespace egress::character {
class Ability;
class CharacterLocomotion;
class SpeedChange;
}  // namespace egress::character
namespace egress::room {
class NetworkView;
}
namespace egress::ui {
class Text;
}
namespace egress::world {
class ReferenceHolder;
}

namespace egress::player {

class DangerIndicator;

// The display of the player whose avatar this is. On the copy this device owns it keeps
// the stone counter, the weapon or stone panel, the hide menu, the danger marker (a search
// for monsters nearby), the damage overlay, the out-of-breath sound after sprinting and
// the look sensitivity; on the other players' copies it shows their names above them.
class InGameMenuHandler : public Component {
 public:
  static constexpr float EnemySearchRadius = 10.0f;  // metres
  static constexpr float EnemyBand = 3.0f;           // metres above or below the player
  static constexpr double FirstSearchDelay = 2.0;    // seconds after start
  static constexpr double SearchInterval = 1.0;      // seconds
  static constexpr int EndlessStones = 1000;         // more than this shows as "∞"
  static constexpr float BreathStamina = 6.0f;       // out of breath at or below
  static constexpr float SensitivityScale = 4.0f;    // of the stored "SensVal"

  int32_t stoneCache = 11;        // the stone count last shown
  Ref<ui::Text> nameDisplayText;  // the name tag; its parent is the tag's frame
  LayerMask EnemyMask;
  Ref<world::ReferenceHolder> referenceHolder;
  Ref<DangerIndicator> dangerIndicator;
  int32_t Coins = 0;  // the stored coins when the level started
  Ref<character::CharacterLocomotion> characterController;
  Ref<character::SpeedChange> speedChange;
  Ref<AudioSource> breath;

  void DisplayHideMenu();
  void HideHideMenu();
  void EnableDisableName(bool val);
  void ShowOrHideBloodScreen(bool val);
  void WeaponPickedUp(bool state);
  // Opens the end-of-level summary, which counts the coins of the level from Coins.
  void GameOver();
  void OnAbilityEvent(character::Ability& ability, bool active);
  // Switches the danger marker on while a monster is within reach and the height band.
  void SearchForEnemy();

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  bool Owned() const;
  Routine StartHandler();
  void StartOwned();
  void ShowOwnerName();
  // Push-to-talk on P; false when this frame's work ends here.
  bool HandleTalkKey();
  void RefreshStones();
  void ShowPanel(Ref<GameObject>& panel, bool show);

  Ref<room::NetworkView> pv_;
  bool stonesShown_ = false;  // the counter has been drawn once
  uint64_t abilityToken_ = 0;
};

}  // namespace egress::player
