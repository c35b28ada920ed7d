/*
 * Turns key presses, pickups and kit events into changes of the one firearm an avatar holds and of
 * the ammunition line on screen. Taking a weapon is two calls in order: SetCurWeapon drops the old
 * one and stores the new type in curItemType, then WeaponPickUp puts that type in the inventory.
 * Dropping runs from DropItem through LeaveWeapon to PlaceWeapon, with a detour over ReceiveDrop
 * on the master's copy of the avatar when the dropper is a client in a room. totalAmmo carries the
 * reserve from the last recount to the next redraw of the line.
 */
#include "player/InventoryManager.h"

#include <cmath>

#include "core/GameManager.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/SoundNames.h"
#include "platform/character/CharacterEvents.h"
#include "platform/character/ItemInventory.h"
#include "platform/engine/App.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/input/Input.h"
#include "platform/room/NetworkView.h"
#include "platform/room/RoomService.h"
#include "platform/ui/Text.h"
#include "player/InGameMenuHandler.h"
#include "world/ReferenceHolder.h"

namespace egress::player {

// Runs without an ownership test, because a drop request is handled on the master's copy of
// somebody else's avatar. The base Awake registers the throw call in the same way.
void InventoryManager::Awake() {
  StoneThrower::Awake();
  if (!inventoryBase) inventoryBase = GetComponent<character::ItemInventory>();
  if (room::NetworkView* view = View())
    view->Accept(*this, "RPC_DropWeapon",
                 [this](const room::RpcContext& call) { ReceiveDrop(call); });
}

// Only the owner's copy listens to the kit's events and fetches the level registry and the menu
// handler. Code that also runs on other copies must test those references before use.
void InventoryManager::Start() {
  if (!Owned()) return;
  referenceHolder = core::GameManager::Instance(app())->ReferenceHolder;
  if (!inGameMenuHandler) inGameMenuHandler = GetComponent<InGameMenuHandler>();
  using character::CharacterEvents;
  namespace events = character::events;
  adjustToken_ = CharacterEvents::Register(
      gameObject(), events::OnInventoryAdjustItemIdentifierAmount,
      [this](const character::ItemType&, int) { OnInventoryAdjustItemIdentifierAmount(); });
  useToken_ = CharacterEvents::Register(
      gameObject(), events::OnItemUseConsumableItemIdentifier,
      [this](const character::Item& item, const character::ItemType& ammunition, int amount) {
        OnUseConsumableItemIdentifier(item, ammunition, amount);
      });
  respawnToken_ = CharacterEvents::Register(
      gameObject(), events::OnRespawn, [this](Vector3, Quaternion) { EquipWeaponOnRespawn(); });
}

void InventoryManager::OnDestroy() {
  using character::CharacterEvents;
  namespace events = character::events;
  CharacterEvents::Unregister(gameObject(), events::OnInventoryAdjustItemIdentifierAmount,
                              adjustToken_);
  CharacterEvents::Unregister(gameObject(), events::OnItemUseConsumableItemIdentifier, useToken_);
  CharacterEvents::Unregister(gameObject(), events::OnRespawn, respawnToken_);
}

void InventoryManager::Update() {
  if (!Owned()) return;
  auto& input = app().Service<input::Input>();
  // A throw and a drop happen once per press, while firing is tried in each frame the key is held.
  if (input.GetKeyDown(ThrowKey)) IniThrow();
  if (input.GetKeyDown(DropKey)) DropItem();
  if (input.GetKey(FireKey)) Fire();
}

// The kit fires the held weapon as often as its action allows while the key is held.
void InventoryManager::Fire() {
  character::ItemInventory* inventory = inventoryBase.Get();
  if (inventory == nullptr || curItemType.empty()) return;
  for (int slot = 0; slot < inventory->SlotCount(); ++slot) {
    character::Item* item = inventory->GetItem(slot);
    // The loop does not stop at the first match: if several slots hold the current type, each of
    // them is used.
    if (item && item->type().name == curItemType) inventory->UseItem(slot);
  }
}

int InventoryManager::WeaponNumberOf(std::string_view itemType) const {
  // Tested before the comparisons, so that an item type field left empty cannot make "no weapon"
  // count as a weapon.
  if (itemType.empty()) return 0;
  if (itemType == assaultRifle_ItemType) return AssaultRifleNumber;
  if (itemType == pistol_ItemType) return PistolNumber;
  if (itemType == shotGun_ItemType) return ShotgunNumber;
  return 0;
}

// Changes only the name of the weapon; nothing enters the inventory until WeaponPickUp. With a
// pistol held, SetCurWeapon(3) drops the pistol, which clears curItemType, and then stores the
// shotgun's type.
void InventoryManager::SetCurWeapon(int weapon) {
  // Must come before the switch, as DropItem finds the slot by the old value of curItemType.
  if (!curItemType.empty()) DropItem();
  switch (weapon) {
    case AssaultRifleNumber:
      curItemType = assaultRifle_ItemType;
      break;
    case PistolNumber:
      curItemType = pistol_ItemType;
      break;
    case ShotgunNumber:
      curItemType = shotGun_ItemType;
      break;
    default:
      break;
  }
}

// Adds one item of the type SetCurWeapon chose, so that call has to come first.
void InventoryManager::WeaponPickUp() {
  character::ItemInventory* inventory = inventoryBase.Get();
  if (inventory == nullptr) return;
  log().Info("weapon pickup");
  inventory->PickupItem(curItemType, 1, -1, true, true);
  if (Owned() && inGameMenuHandler) inGameMenuHandler->WeaponPickedUp(true);
}

// Does nothing unless a slot holds the current type, so a weapon chosen but not yet picked up
// stays chosen. Only the first matching slot is dropped.
void InventoryManager::DropItem() {
  character::ItemInventory* inventory = inventoryBase.Get();
  if (inventory == nullptr || curItemType.empty()) return;
  for (int slot = 0; slot < inventory->SlotCount(); ++slot) {
    character::Item* item = inventory->GetItem(slot);
    if (item == nullptr || item->type().name != curItemType) continue;
    // The steps below work from this copy, so they do not depend on curItemType keeping its value
    // while the inventory changes.
    std::string dropped = curItemType;
    if (Owned()) {
      inventory->RemoveItem(dropped, slot, 1, false);
      if (inGameMenuHandler) inGameMenuHandler->WeaponPickedUp(false);
    }
    // The pick-up lends only its rotation here; the position is the avatar's own.
    if (GameObject* pickUp = GetCurItem(dropped))
      LeaveWeapon(WeaponNumberOf(dropped), transform().position(), pickUp->transform().rotation());
    room::RoomService::Of(app()).SendAllOutgoingCommands();
    // With the type empty, Fire and a further DropItem return at once.
    curItemType.clear();
    if (!dropAudio.empty())
      app().Service<AudioSystem>().PlaySoundGroup(dropAudio, transform().position());
    return;
  }
}

// The pistol is the fallback for a type that matches neither of the other two, so callers that may
// hold no weapon test curItemType first.
GameObject* InventoryManager::GetCurItem(std::string_view itemType) const {
  if (itemType == assaultRifle_ItemType) return AssaultRifle.Get();
  if (itemType == shotGun_ItemType) return Shotgun.Get();
  return Pistol.Get();
}

// A weapon on the floor belongs to the room: only the master client makes room objects, so
// another player asks it. The copy stays however the dropper leaves.
void InventoryManager::LeaveWeapon(int weapon, Vector3 position, Quaternion rotation) {
  auto& service = room::RoomService::Of(app());
  room::NetworkView* view = View();
  // Outside a room there is nobody to ask, and the master needs no request, so both place the copy
  // directly. Otherwise the place travels with the request, because the dropper may have moved on
  // when it arrives.
  if (!service.InRoom() || service.IsMasterClient() || view == nullptr)
    return PlaceWeapon(weapon, position, rotation);
  view->Rpc("RPC_DropWeapon", room::RpcTarget::ToMaster,
            {room::Value(int32_t{weapon}), room::Value(position), room::Value(rotation)});
}

// Turns the number back into a pick-up by way of its item type. A number other than 1 or 3 ends up
// as the pistol, which is why ReceiveDrop checks the range of a number from the network
// beforehand.
void InventoryManager::PlaceWeapon(int weapon, Vector3 position, Quaternion rotation) {
  GameObject* pickUp = GetCurItem(weapon == AssaultRifleNumber ? assaultRifle_ItemType
                                  : weapon == ShotgunNumber    ? shotGun_ItemType
                                                               : pistol_ItemType);
  if (pickUp == nullptr) {
    log().Warning("no pick-up of weapon " + std::to_string(weapon) + " on '" + gameObject().name() +
                  "': nothing dropped");
    return;
  }
  auto& service = room::RoomService::Of(app());
  // Without a room the copy is an ordinary local object and carries no drop id.
  if (!service.InRoom()) {
    app().Instantiate(pickUp->name(), position, rotation);
    return;
  }
  // Each dropped copy is taken once: its claim names this drop, never an earlier object
  // that had the same view.
  std::string drop =
      std::to_string(service.LocalPlayer() ? service.LocalPlayer()->actorNumber : 0) + "-" +
      std::to_string(std::llround(service.ServerTime() * 1000));
  // The actor number in the id is that of the device making the object, so for a peer's weapon it
  // is the master's. Actor 2 at server time 12.345 s gives "2-12345"; with no local player the
  // first part is 0.
  service.InstantiateRoomObject(pickUp->name(), position, rotation, {room::Value(drop)});
}

// On the master: a drop of this avatar's own player, at a place near where it stands.
void InventoryManager::ReceiveDrop(const room::RpcContext& call) {
  room::NetworkView* view = View();
  std::string from = "RPC_DropWeapon from actor " + std::to_string(call.Sender());
  // The role of master can pass to another device while a request is under way.
  if (!room::RoomService::Of(app()).IsMasterClient()) {
    log().Warning(from + " reached a device that is not the master, ignored");
    return;
  }
  if (view == nullptr || call.Sender() != view->OwnerActorNumber()) {
    log().Warning(from + ", who does not own '" + gameObject().name() + "', refused");
    return;
  }
  const auto& a = call.Args();
  // Size and types are settled before the values are read below, since the arguments come from
  // another device.
  if (a.size() != 3 || a[0].Type() != room::ValueType::Int ||
      a[1].Type() != room::ValueType::Vector3 || a[2].Type() != room::ValueType::Quaternion) {
    log().Warning(from + " without a weapon number, a place and a rotation, refused");
    return;
  }
  int weapon = a[0].AsInt();
  Vector3 at = a[1].AsVector3();
  Quaternion rotation = a[2].AsQuaternion();
  // Relies on the three weapon numbers being consecutive.
  if (weapon < AssaultRifleNumber || weapon > ShotgunNumber) {
    log().Warning(from + ": weapon " + std::to_string(weapon) + " is none of 1..3, refused");
    return;
  }
  // The finite test comes first because a NaN distance compares false with DropReach and would
  // pass as near enough. The distance is taken from where this device sees the avatar: a place 7.5
  // m away is accepted, one 8.5 m away is refused.
  if (!at.IsFinite() || !rotation.IsFinite() ||
      Vector3::Distance(at, transform().position()) > DropReach) {
    log().Warning(from + ": the place is not within " + std::to_string(int(DropReach)) +
                  " m of the avatar, refused");
    return;
  }
  // A finite quaternion from the network need not have unit length, so it is normalized before it
  // is used as a rotation.
  PlaceWeapon(weapon, at, rotation.Normalized());
}

// Redraws the ammunition line itself after the pickup rather than relying on the inventory's
// adjust event; the redraw ends early on copies this device does not own.
void InventoryManager::PickUpAmmo(const std::string& type, int amount) {
  if (character::ItemInventory* inventory = inventoryBase.Get())
    inventory->PickupItem(type, amount, -1, true, false);
  OnInventoryAdjustItemIdentifierAmount();
}

void InventoryManager::PickUpPistolAmmo(int amount) {
  PickUpAmmo(pistol_ammo, amount);
}

void InventoryManager::PickUpARAmmo(int amount) {
  PickUpAmmo(assaultRifle_ammo, amount);
}

void InventoryManager::PickUpShotGunAmmo(int amount) {
  PickUpAmmo(shotGun_ammo, amount);
}

// Goes through the pickup methods, so the line is brought up to date after each of the two.
void InventoryManager::EquipWeaponOnRespawn() {
  if (!Owned()) return;
  PickUpShotGunAmmo(RespawnShotgunAmmo);
  PickUpPistolAmmo(RespawnPistolAmmo);
}

// Recounts the ammunition of the active items. If none of them has an action with ammunition, the
// line and totalAmmo keep their last values; if several do, the last one visited is what stays on
// screen.
void InventoryManager::OnInventoryAdjustItemIdentifierAmount() {
  if (!Owned()) return;
  log().Info("jkn");
  character::ItemInventory* inventory = inventoryBase.Get();
  if (inventory == nullptr) return;
  for (int slot = 0; slot < inventory->SlotCount(); ++slot) {
    character::Item* item = inventory->GetActiveItem(slot);
    if (item == nullptr) continue;
    log().Info("Inventory Amount: " +
               std::to_string(inventory->GetItemTypeAmount(item->type().name)));
    for (size_t action = 0; action < item->ActionCount(); ++action) {
      const std::string& ammunition = item->Action(action).ammunitionType;
      if (ammunition.empty()) continue;
      // Stored before SetAmmoLine, which reads it: with 11 rounds in reserve and 7 loaded the line
      // becomes "7 / 11".
      totalAmmo = inventory->GetItemTypeAmount(ammunition);
      int loaded = item->LoadedAmount(action);
      SetAmmoLine(loaded);
      log().Info("Consuambe Loaded Amount: " + std::to_string(loaded));
      log().Info("Consuambe Inventory Amount: " + std::to_string(totalAmmo));
    }
  }
}

// Shows the event's amount as the loaded count beside the reserve from the last recount; totalAmmo
// is not read anew here.
void InventoryManager::OnUseConsumableItemIdentifier(const character::Item&,
                                                     const character::ItemType&, int amount) {
  if (Owned()) SetAmmoLine(amount);
}

void InventoryManager::SetAmmoLine(int loaded) {
  if (referenceHolder && referenceHolder->ammoText)
    referenceHolder->ammoText->text = std::to_string(loaded) + " / " + std::to_string(totalAmmo);
}

// Leaving when the app goes to the background (as the avatar does): the weapon held stays
// in the room for the others.
void InventoryManager::OnApplicationPause(bool paused) {
  // hasQuit keeps a second pause from leaving the room again.
  if (!paused || !Owned() || hasQuit) return;
  auto* gm = core::GameManager::Instance(app());
  if (gm == nullptr || gm->IsOfflineMode || gm->privateRoom) return;
  auto& service = room::RoomService::Of(app());
  // While an ad is showing the player stays in the room, and only the waiting commands are sent.
  if (!gm->ShowingAds) {
    // The weapon has to be laid down before LeaveRoom, because outside a room LeaveWeapon makes a
    // copy on this device alone.
    if (GameObject* pickUp = curItemType.empty() ? nullptr : GetCurItem(curItemType))
      LeaveWeapon(WeaponNumberOf(curItemType), transform().position(),
                  pickUp->transform().rotation());
    service.LeaveRoom(false);
    hasQuit = true;
  }
  // Sent now, as a paused app may get no further frame in which to send.
  service.SendAllOutgoingCommands();
}

// The fields inherited from StoneThrower are listed here too. curItemType, totalAmmo and hasQuit
// are state of the running game and are not registered.
EGRESS_REGISTER_COMPONENT(InventoryManager) {
  fields.Field("pistol_ItemType", &InventoryManager::pistol_ItemType)
      .Field("assaultRifle_ItemType", &InventoryManager::assaultRifle_ItemType)
      .Field("shotGun_ItemType", &InventoryManager::shotGun_ItemType)
      .Field("pistol_ammo", &InventoryManager::pistol_ammo)
      .Field("assaultRifle_ammo", &InventoryManager::assaultRifle_ammo)
      .Field("shotGun_ammo", &InventoryManager::shotGun_ammo)
      .Field("Pistol", &InventoryManager::Pistol)
      .Field("AssaultRifle", &InventoryManager::AssaultRifle)
      .Field("Shotgun", &InventoryManager::Shotgun)
      .Field("inventoryBase", &InventoryManager::inventoryBase)
      .Field("animator", &InventoryManager::animator)
      .Field("throwTransform", &InventoryManager::throwTransform)
      .Field("stoneTemplate", &InventoryManager::stoneTemplate)
      .Field("ThrowForce", &InventoryManager::ThrowForce, 0, 1000)
      .Field("throwSound", &InventoryManager::throwSound, SoundGroupName)
      .Field("dropAudio", &InventoryManager::dropAudio, SoundGroupName);
}

}  // namespace egress::player
