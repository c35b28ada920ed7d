#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace egress::character {

// One way of using an item ("Fire"): the ammunition it spends and how fast it goes.
struct UsableAction {
  std::string name;
  std::string ammunitionType;  // the counted item type it spends; "" spends nothing
  int clipSize = 1;            // rounds loaded at most [>= 1]
  int ammunitionPerUse = 1;    // rounds one use spends [>= 1]
  float useInterval = 0;       // seconds from one use to the next [>= 0]
  float reloadDuration = 0;    // seconds [>= 0]
  bool autoReload = true;      // reloads by itself when the clip runs short
  float damage = 0;            // dealt to the Health of what a use hits; 0 shoots nothing
  float range = 100;           // metres the shot reaches [> 0]
};

// A kind of item. Slotted items (weapons) sit in a slot of the inventory and are equipped
// to be used; the others (ammunition) are only counted.
struct ItemType {
  std::string name;
  bool slotted = false;
  int capacity = 1000000000;  // the most of it one inventory holds [>= 1]
  float equipDuration = 0;    // seconds an equip takes unless it is immediate [>= 0]
  std::string dropTemplate;   // template put into the world when the item is dropped
  std::vector<UsableAction> actions;
};

// A slotted item held by an inventory, with the state of each of its actions.
class Item {
 public:
  const ItemType& type() const { return *type_; }
  int slot() const { return slot_; }
  int amount() const { return amount_; }
  bool IsEquipped() const { return equipped_; }
  size_t ActionCount() const { return actions_.size(); }
  const UsableAction& Action(size_t action) const { return type_->actions.at(action); }
  // Rounds loaded in the action (0 for a bad index or an action that spends nothing).
  int LoadedAmount(size_t action = 0) const;
  bool IsReloading(size_t action = 0) const;

 private:
  friend class ItemInventory;
  struct ActionState {
    int loaded = 0;
    double nextUse = 0;
    bool reloading = false;
    InvokeHandle reload;
  };
  Item(const ItemType& type, int slot) : type_(&type), slot_(slot), actions_(type.actions.size()) {}

  const ItemType* type_;
  int slot_;
  int amount_ = 0;
  bool equipped_ = false;
  double readyAt_ = 0;  // an equip in progress ends then
  std::vector<ActionState> actions_;
};

// The items a character carries: item types (defined in the scene file), slots, amounts,
// equipping, and using and reloading the usable actions of equipped items. A scene file:
//   {"type": "ItemInventory", "slotCount": 1,
//    "itemTypes": [{"name": "Pistol", "slotted": true, "capacity": 1, "equipDuration": 0.5,
//                   "dropTemplate": "PistolPickup",
//                   "actions": [{"name": "Fire", "ammunitionType": "PistolAmmo",
//                                "clipSize": 11, "useInterval": 0.2, "reloadDuration": 1.5}]},
//                  {"name": "PistolAmmo"}],
//    "startingItems": [{"type": "PistolAmmo", "amount": 22}, {"type": "Pistol", "equip": true}]}
// Every change of an amount raises "OnInventoryAdjustItemIdentifierAmount"; every use that
// spends ammunition raises "OnItemUseConsumableItemIdentifier" with what is left loaded.
class ItemInventory : public Component {
 public:
  int slotCount = 1;  // [1, 16]
  // Where shots start and which way they go (the camera of an avatar); empty: the object.
  Ref<GameObject> firePoint;

  // A type for code that does not come from a file; false (logged) when it is malformed
  // or its name is taken.
  bool DefineItemType(ItemType type);
  const ItemType* FindItemType(std::string_view name) const;
  void SetSlotCount(int count);  // slots beyond the new count lose their items
  int SlotCount() const { return static_cast<int>(slots_.size()); }

  // Adds amount of the type, up to its capacity. A slotted type not yet held goes into
  // slot (or, with -1, the first free slot); equip makes it the slot's active item, at
  // once when immediate, else after the type's equipDuration. False (logged) when nothing
  // could be added: an unknown type, an amount below 1, a full or missing slot, capacity.
  bool PickupItem(std::string_view type, int amount, int slot = -1, bool immediate = true,
                  bool equip = true);
  // Takes up to amount of the type away (from slot, or with -1 wherever it is) and returns
  // how much was taken; drop also puts the type's drop template into the world. A slotted
  // item whose amount reaches 0 leaves its slot, with what it had loaded.
  int RemoveItem(std::string_view type, int slot, int amount, bool drop = false);
  int GetItemTypeAmount(std::string_view type) const;
  // The item in a slot, equipped or not; null for an empty or missing slot.
  Item* GetItem(int slot) const;
  // The slot's equipped item once its equip has finished; null otherwise.
  Item* GetActiveItem(int slot) const;
  bool EquipItem(int slot, bool immediate = true);
  bool UnequipItem(int slot);

  // One use of an action of the slot's active item: false when there is none, it is
  // reloading, the use interval has not passed, or too few rounds are loaded (which starts
  // a reload when the action reloads by itself). An action with damage shoots a ray from
  // the fire point along its forward and damages the Health of the first solid it hits.
  bool UseItem(int slot, size_t action = 0);
  // Starts reloading the action from the ammunition held; false when that cannot be done.
  bool ReloadItem(int slot, size_t action = 0);

 protected:
  void Awake() override;
  void Start() override;

 private:
  friend struct InventoryFields;
  struct StartingItem {
    std::string type;
    int amount = 1;
    int slot = -1;
    bool equip = true;
  };

  Item* FindItem(const ItemType& type) const;
  int ChooseSlot(const ItemType& type, int slot) const;
  void Equip(Item& item, bool immediate);
  void StartReload(Item& item, size_t action);
  void FinishReload(const std::string& typeName, size_t action);
  void CancelReloads(Item& item);
  void ReloadWhereNeeded(const ItemType& ammunition);
  bool NeedsReload(const Item& item, size_t action) const;
  void Adjusted(const ItemType& type, int amount);
  void Drop(const ItemType& type);
  void Shoot(const UsableAction& action);
  bool Refuse(const std::string& why) const;

  std::vector<std::unique_ptr<ItemType>> types_;
  std::vector<StartingItem> startingItems_;
  std::vector<std::unique_ptr<Item>> slots_;
  std::map<std::string, int, std::less<>> counts_;  // amounts of the counted types
};

}  // namespace egress::character
