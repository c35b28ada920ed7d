#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/engine/Component.h"
#include "platform/engine/Layers.h"
#include "platform/math/Vector3.h"
#include "platform/room/RoomCallbacks.h"

namespace egress {
class Camera;
}
namespace egress::input {
struct Finger;
}
namespace egress::physics {
struct RaycastHit;
}
namespace egress::room {
class NetworkView;
}
namespace egress::ui {
class Button;
}
namespace egress::world {
class HideHandler;
class PickUpItem;
class ReferenceHolder;
}  // namespace egress::world

namespace egress::player {

class InGameMenuHandler;
class InventoryManager;
class SyncPlayer;

// The local player's hands: a tap casts a short ray from the main camera, and the tag of
// what it hits (for items also their kind) says what happens: a door or a drawer is
// worked, a key or the crowbar is taken for the team, a fuse or a toy is counted, planks
// come down, stones, coins and batteries go into this player's pockets, the kitty with
// enough toys ends the level and the ID-card scanner lets a player out. What the team
// gains is announced on every screen with the taker's name in green. Only the avatar this
// device owns acts on taps; every copy of an avatar shows the announcements its owner
// sends.
class InteractionHandler : public room::RoomCallbackComponent {
 public:
  static constexpr float TapRange = 3.0f;  // metres
  static constexpr double HelpSeconds = 2.0;
  static constexpr int HideSeconds = 15;
  static constexpr double HideAgainSeconds = 5.0;
  static constexpr const char* DoorTag = "Door";
  static constexpr const char* CollectableTag = "Collectable";
  static constexpr const char* KeyTag = "Key";
  static constexpr const char* ScannerTag = "Scanner";
  static constexpr const char* WeaponTag = "Weapon";  // no rule uses it

  bool canHide = true;
  Vector3 exitPos;
  LayerMask searchMask;  // computed when the component starts
  std::string pickUpSound;
  Ref<world::ReferenceHolder> referenceHolder;
  Ref<SyncPlayer> syncPlayer;
  Ref<InventoryManager> inventoryManager;
  Ref<InGameMenuHandler> inGameMenuHandler;
  Ref<Camera> camera;  // the owner's main camera

  void HandleFingerTap(const input::Finger& finger);
  void HandleInteraction(const physics::RaycastHit& hit);
  // The lock as a player meets it: true, with the help text shown, while the door's key
  // is not taken (a Closed door always); door kinds as DoorHandler::DoorType.
  bool IsDoorLocked(int doorType);
  // The message in the help box for 2 s.
  void ShowHelpMsg(const std::string& message);
  // The hiding time limit: "Exiting in " 15 down to 1, then out of the spot.
  Routine HideCountDown(int seconds);
  // Out of hiding now, where the player stood before, and the time limit ends with it.
  void StopHiding();
  // Announces "You can escape now!" on every screen when the way out is ready (the iron
  // key, the generator, the ID card and the fuse box); a new flag's taker asks.
  void CheckEscapeCondition();

  // Remote calls from this avatar's owner: a line in the level's notification line.
  void RPC_SendNotification(const std::string& text);
  void RPC_SendEscapeNotification(const std::string& text);

  // The line every screen shows for what the local player did: the player's name in
  // green (shown as written, whatever it holds), then `what`.
  std::string Announcement(std::string_view what) const;
  // A received line as it may be shown: the sender's own name (as the room knows it) in
  // green, and nothing else of the sender's drawn as markup.
  std::string ShownText(const std::string& text, int32_t sender) const;
  bool IsMine() const;

 protected:
  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void OnOwnershipRequested(room::NetworkView& view, int32_t requester) override;

 private:
  using Rule = void (InteractionHandler::*)(GameObject& hit);
  struct TagRule {
    std::string_view tag;
    Rule act;
  };
  // The rows in the order they are tried; the first tag that matches decides.
  static const TagRule Rules[];

  void DoorRule(GameObject& hit);
  void DrawerRule(GameObject& hit);
  void HideRule(GameObject& hit);
  void KeyRule(GameObject& hit);
  void CollectableRule(GameObject& hit);
  void InteractableRule(GameObject& hit);
  void ScannerRule(GameObject& hit);
  void StoneRule(GameObject& hit);
  void CoinRule(GameObject& hit);
  void TakePlanks(world::PickUpItem& planks);
  void TakeBattery(world::PickUpItem& battery);
  void TakeMedKit(world::PickUpItem& kit);
  void GiveToys();
  void TakeIdCard(world::PickUpItem& card);
  void UseFuseBox(GameObject& hit);
  void StartGenerator(world::PickUpItem& generator);
  template <class Switch>
  void Press(GameObject& hit);
  void TakeWeapon(world::PickUpItem& weapon, int number);
  void TakeAmmo(world::PickUpItem& ammo, int amount, void (InventoryManager::*add)(int));
  void GoInto(world::HideHandler& spot);
  void EndHiding();
  GameObject* HelpBox();
  void ShowHelpBox(bool show);

  bool CanAct() const;
  void PlayPickUpSound();
  void Note(const std::string& text);
  void SendNotification(const std::string& text);
  void AcceptFromOwner(const std::string& method,
                       void (InteractionHandler::*show)(const std::string&, int32_t));
  void ShowNotification(const std::string& text, int32_t sender);
  void ShowEscapeNotification(const std::string& text, int32_t sender);
  Routine HelpMessage(std::string message);
  world::ReferenceHolder* Registry();

  room::NetworkView* view_ = nullptr;
  uint64_t tapToken_ = 0;
  RoutineHandle hideCountDown_;
  Ref<ui::Button> leaveButton_;  // the hide menu's way out, the owner's
  uint64_t leaveToken_ = 0;
};

}  // namespace egress::player
