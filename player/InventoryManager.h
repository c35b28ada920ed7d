#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/engine/Component.h"
#include "platform/input/KeyCode.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"
#include "player/StoneThrower.h"

namespace egress::character {
class Item;
class ItemInventory;
struct ItemType;
}  // namespace egress::character
namespace egress::world {
class ReferenceHolder;
}

namespace egress::player {

class InGameMenuHandler;

// The local player's own equipment: stones to throw (the M key), and one firearm at most,
// held in the character kit's inventory, which aims, fires (the F key) and reloads it. The
// weapon is dropped with the T key, by taking another, or on leaving: the dropped copy is a
// room object, made by the master client, so that it outlives its dropper and any player
// can take it. The ammunition line shows what the held weapon has loaded and in reserve.
class InventoryManager : public StoneThrower {
 public:
  static constexpr int AssaultRifleNumber = 1, PistolNumber = 2, ShotgunNumber = 3;
  static constexpr int RespawnShotgunAmmo = 4, RespawnPistolAmmo = 11;
  static constexpr input::KeyCode ThrowKey = input::KeyCode::M;
  static constexpr input::KeyCode DropKey = input::KeyCode::T;
  static constexpr input::KeyCode FireKey = input::KeyCode::F;
  // The master places a peer's dropped weapon no farther than this from where it sees the
  // dropper's avatar (metres).
  static constexpr float DropReach = 8;

  std::string pistol_ItemType = "Pistol", assaultRifle_ItemType = "AssaultRifle",
              shotGun_ItemType = "Shotgun";
  std::string pistol_ammo = "PistolAmmo", assaultRifle_ammo = "AssaultRifleAmmo",
              shotGun_ammo = "ShotgunAmmo";
  std::string curItemType;  // the kit item type of the weapon held; "" for none
  // Each weapon's pick-up; its object name is the template a dropped copy is made from.
  Ref<GameObject> Pistol, AssaultRifle, Shotgun;
  Ref<character::ItemInventory> inventoryBase;
  std::string dropAudio;  // sound group played where a weapon is dropped
  int totalAmmo = 0;
  bool hasQuit = false;
  Ref<world::ReferenceHolder> referenceHolder;  // owner only
  Ref<InGameMenuHandler> inGameMenuHandler;     // owner only

  // Chooses the weapon to be picked up (1 assault rifle, 2 pistol, 3 shotgun), dropping
  // the one held first.
  void SetCurWeapon(int weapon);
  void WeaponPickUp();
  void PickUpPistolAmmo(int amount);
  void PickUpARAmmo(int amount);
  void PickUpShotGunAmmo(int amount);
  // Each respawn's allowance: 4 shotgun and 11 pistol rounds, no weapon.
  void EquipWeaponOnRespawn();
  void DropItem();
  GameObject* GetCurItem(std::string_view itemType) const;
  void OnInventoryAdjustItemIdentifierAmount();
  void OnUseConsumableItemIdentifier(const character::Item& item,
                                     const character::ItemType& ammunition, int amount);
  // The weapon number of a kit item type; 0 for none of the three.
  int WeaponNumberOf(std::string_view itemType) const;

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void OnApplicationPause(bool paused) override;

 private:
  void PickUpAmmo(const std::string& type, int amount);
  void Fire();
  // A dropped copy of the weapon at the place: made here on the master, else asked of it.
  void LeaveWeapon(int weapon, Vector3 position, Quaternion rotation);
  void PlaceWeapon(int weapon, Vector3 position, Quaternion rotation);
  void ReceiveDrop(const room::RpcContext& call);
  void SetAmmoLine(int loaded);
  bool Owned() const { return IsMine(); }

  uint64_t adjustToken_ = 0, useToken_ = 0, respawnToken_ = 0;
};

}  // namespace egress::player
