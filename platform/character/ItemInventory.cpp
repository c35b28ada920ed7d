/*
 * Keeps two kinds of stock: slotted items as Item objects in slots_, and counted types such as
 * ammunition as plain numbers in counts_. Loading fills the types and the starting list, Awake
 * sizes the slots and Start picks the starting items up, in that order, because a pickup needs
 * both a known type and a slot. Rounds go from counts_ into an action's loaded count when a reload
 * finishes, and UseItem spends only loaded rounds. Items point at their ItemType, so types are
 * held by pointer and keep their address while the list grows.
 */
#include "platform/character/ItemInventory.h"

#include <algorithm>

#include "platform/character/CharacterEvents.h"
#include "platform/character/Health.h"
#include "platform/character/ObjectFields.h"
#include "platform/engine/App.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/physics/PhysicsWorld.h"

namespace egress::character {

namespace {
// What is wrong with a type on its own ("" when nothing); ammunition is checked on use.
std::string CheckItemType(const ItemType& type) {
  if (type.name.empty()) return "an item type has no name";
  if (type.capacity < 1) return "item type '" + type.name + "': capacity below 1";
  if (type.equipDuration < 0) return "item type '" + type.name + "': negative equipDuration";
  for (const UsableAction& action : type.actions) {
    std::string where = "item type '" + type.name + "', action '" + action.name + "': ";
    if (action.clipSize < 1) return where + "clipSize below 1";
    if (action.ammunitionPerUse < 1) return where + "ammunitionPerUse below 1";
    if (action.useInterval < 0 || action.reloadDuration < 0) return where + "negative duration";
    // An action's ammunition must be counted, while a type with actions must be slotted, so a type
    // can never feed itself.
    if (action.ammunitionType == type.name) return where + "spends itself";
  }
  // Loaded rounds, reloads and use times live in Item, and counted types have no Item to hold
  // them.
  if (!type.slotted && !type.actions.empty())
    return "item type '" + type.name + "': only slotted items have actions";
  return {};
}
}  // namespace

int Item::LoadedAmount(size_t action) const {
  return action < actions_.size() ? actions_[action].loaded : 0;
}

bool Item::IsReloading(size_t action) const {
  return action < actions_.size() && actions_[action].reloading;
}

// The constant false lets callers log and fail in one return statement.
bool ItemInventory::Refuse(const std::string& why) const {
  log().Warning("inventory of '" + gameObject().Path() + "': " + why);
  return false;
}

void ItemInventory::Awake() {
  SetSlotCount(slotCount);
}

void ItemInventory::Start() {
  // A weapon and its ammunition may be listed in either order: equipping reloads from ammunition
  // already held, and ammunition picked up later reloads an equipped weapon that is short of
  // rounds.
  for (const StartingItem& item : startingItems_)
    PickupItem(item.type, item.amount, item.slot, true, item.equip);
}

bool ItemInventory::DefineItemType(ItemType type) {
  if (std::string problem = CheckItemType(type); !problem.empty()) return Refuse(problem);
  if (FindItemType(type.name)) return Refuse("a second item type named '" + type.name + "'");
  types_.push_back(std::make_unique<ItemType>(std::move(type)));
  return true;
}

const ItemType* ItemInventory::FindItemType(std::string_view name) const {
  for (const auto& type : types_)
    if (type->name == name) return type.get();
  return nullptr;
}

void ItemInventory::SetSlotCount(int count) {
  slotCount = std::clamp(count, 1, 16);
  // Pending reloads are cancelled before resize destroys the items. Their callbacks find the item
  // by type name, so a leftover one could otherwise finish the reload of a new item of the same
  // type too early.
  for (size_t i = slotCount; i < slots_.size(); ++i)
    if (slots_[i]) CancelReloads(*slots_[i]);
  slots_.resize(slotCount);
}

Item* ItemInventory::FindItem(const ItemType& type) const {
  // Comparing addresses is enough because type names are unique, and PickupItem adds to an item
  // already held, so a slotted type fills at most one slot.
  for (const auto& item : slots_)
    if (item && item->type_ == &type) return item.get();
  return nullptr;
}

Item* ItemInventory::GetItem(int slot) const {
  return slot >= 0 && slot < SlotCount() ? slots_[slot].get() : nullptr;
}

Item* ItemInventory::GetActiveItem(int slot) const {
  Item* item = GetItem(slot);
  // An item still being equipped is not active, so it can be neither used nor reloaded by hand
  // until readyAt_.
  return item && item->equipped_ && app().Time().time >= item->readyAt_ ? item : nullptr;
}

int ItemInventory::GetItemTypeAmount(std::string_view name) const {
  const ItemType* type = FindItemType(name);
  if (type == nullptr) return 0;
  if (type->slotted) {
    Item* item = FindItem(*type);
    return item ? item->amount_ : 0;
  }
  // Rounds already loaded are not included: after 11 of 22 rounds move into a clip, this gives 11.
  // Using find instead of the index operator avoids creating an entry.
  auto it = counts_.find(name);
  return it == counts_.end() ? 0 : it->second;
}

int ItemInventory::ChooseSlot(const ItemType& type, int slot) const {
  // On input -1 asks for the first free slot; as a result it means that no slot could be used and
  // the reason was logged.
  if (slot == -1) {
    for (int i = 0; i < SlotCount(); ++i)
      if (!slots_[i]) return i;
    Refuse("no free slot for '" + type.name + "'");
    return -1;
  }
  if (slot < 0 || slot >= SlotCount()) {
    Refuse("slot " + std::to_string(slot) + " for '" + type.name + "' is outside 0.." +
           std::to_string(SlotCount() - 1));
    return -1;
  }
  if (slots_[slot]) {
    Refuse("slot " + std::to_string(slot) + " for '" + type.name + "' holds '" +
           slots_[slot]->type_->name + "'");
    return -1;
  }
  return slot;
}

bool ItemInventory::PickupItem(std::string_view name, int amount, int slot, bool immediate,
                               bool equip) {
  const ItemType* type = FindItemType(name);
  if (type == nullptr) return Refuse("no item type '" + std::string(name) + "' to pick up");
  if (amount < 1)
    return Refuse("picking up " + std::to_string(amount) + " of '" + type->name + "'");
  if (!type->slotted) {
    int& held = counts_[type->name];
    // Only the room left is filled: with capacity 50 and 45 held, picking up 10 adds 5 and still
    // succeeds.
    int added = std::min(amount, type->capacity - held);
    if (added <= 0) return Refuse("'" + type->name + "' is at its capacity");
    held += added;
    // Raised before reloading, because a reload without duration takes rounds out of held at once
    // and raises the event again with the lower amount.
    Adjusted(*type, held);
    ReloadWhereNeeded(*type);
    return true;
  }
  Item* item = FindItem(*type);
  // The slot argument matters only for a type not yet held; otherwise the amount goes to the
  // existing item, wherever it sits.
  if (item == nullptr) {
    int target = ChooseSlot(*type, slot);
    if (target < 0) return false;
    // Item's constructor is private and open to this class as a friend, which std::make_unique
    // could not call.
    slots_[target].reset(new Item(*type, target));
    item = slots_[target].get();
  }
  int added = std::min(amount, type->capacity - item->amount_);
  if (added > 0) {
    item->amount_ += added;
    Adjusted(*type, item->amount_);
  }
  // Runs even when the item was already at capacity, so picking up a second copy can still equip
  // the first although the call returns false.
  if (equip) Equip(*item, immediate);
  return added > 0 || Refuse("'" + type->name + "' is at its capacity");
}

int ItemInventory::RemoveItem(std::string_view name, int slot, int amount, bool drop) {
  const ItemType* type = FindItemType(name);
  if (type == nullptr) {
    Refuse("no item type '" + std::string(name) + "' to remove");
    return 0;
  }
  if (amount < 1) return 0;
  int removed = 0, left = 0;
  if (!type->slotted) {
    int& held = counts_[type->name];
    removed = std::min(amount, held);
    left = held -= removed;
  } else {
    Item* item = FindItem(*type);
    // Naming a slot other than the one the item sits in removes nothing.
    if (item == nullptr || (slot != -1 && item->slot_ != slot)) return 0;
    removed = std::min(amount, item->amount_);
    left = item->amount_ -= removed;
    if (left == 0) {
      // Must come before the reset, which destroys the action states holding the reload handles.
      CancelReloads(*item);
      slots_[item->slot_].reset();
    }
  }
  if (removed == 0) return 0;
  Adjusted(*type, left);
  // One template instance is made per call, however many were removed.
  if (drop) Drop(*type);
  return removed;
}

void ItemInventory::Drop(const ItemType& type) {
  if (type.dropTemplate.empty()) {
    Refuse("'" + type.name + "' has no drop template");
    return;
  }
  Vector3 at = transform().position() + transform().forward() * 0.5f;
  app().Instantiate(type.dropTemplate, at, transform().rotation());
}

bool ItemInventory::EquipItem(int slot, bool immediate) {
  Item* item = GetItem(slot);
  if (item == nullptr) return false;
  Equip(*item, immediate);
  return true;
}

bool ItemInventory::UnequipItem(int slot) {
  Item* item = GetItem(slot);
  if (item == nullptr || !item->equipped_) return false;
  // A reload in progress is abandoned, but rounds already loaded stay in the item for the next
  // equip.
  CancelReloads(*item);
  item->equipped_ = false;
  return true;
}

void ItemInventory::Equip(Item& item, bool immediate) {
  // Equipping again neither restarts a running equip nor shortens it, even with immediate set.
  if (item.equipped_) return;
  item.equipped_ = true;
  item.readyAt_ = app().Time().time + (immediate ? 0.0 : item.type_->equipDuration);
  // Reloads start together with the equip and run alongside it: with equipDuration 0.5 and
  // reloadDuration 1.5, the clip is filled 1.5 seconds after the equip began. Here a partly filled
  // clip is topped up as well.
  for (size_t i = 0; i < item.actions_.size(); ++i)
    if (item.Action(i).autoReload && NeedsReload(item, i)) StartReload(item, i);
}

bool ItemInventory::NeedsReload(const Item& item, size_t action) const {
  const UsableAction& settings = item.Action(action);
  const Item::ActionState& state = item.actions_[action];
  // An ammunition type that is unknown counts as 0 here, so no reload starts for it.
  return !settings.ammunitionType.empty() && !state.reloading && state.loaded < settings.clipSize &&
         GetItemTypeAmount(settings.ammunitionType) > 0;
}

bool ItemInventory::UseItem(int slot, size_t action) {
  Item* item = GetActiveItem(slot);
  if (item == nullptr || action >= item->actions_.size()) return false;
  const UsableAction& settings = item->Action(action);
  Item::ActionState& state = item->actions_[action];
  double now = app().Time().time;
  // The refusals come before any change, so a use that fails spends no rounds and does not push
  // back nextUse.
  if (state.reloading || now < state.nextUse) return false;
  const ItemType* ammunition = nullptr;
  if (!settings.ammunitionType.empty()) {
    ammunition = FindItemType(settings.ammunitionType);
    if (ammunition == nullptr)
      return Refuse("'" + item->type_->name + "' spends '" + settings.ammunitionType +
                    "', which is no item type");
    if (state.loaded < settings.ammunitionPerUse) {
      if (settings.autoReload && NeedsReload(*item, action)) StartReload(*item, action);
      return false;
    }
    state.loaded -= settings.ammunitionPerUse;
  }
  // Counted from the actual use, not from the earlier nextUse, so time spent idle is not saved up
  // for a burst: a use at 10.0 with interval 0.2 allows the next at 10.2.
  state.nextUse = now + settings.useInterval;
  Shoot(settings);
  if (ammunition) {
    // Raised before the automatic reload so that it reports what the shot left; a reload without
    // duration would already have refilled the clip.
    CharacterEvents::Raise(gameObject(), events::OnItemUseConsumableItemIdentifier, *item,
                           *ammunition, state.loaded);
    if (settings.autoReload && state.loaded < settings.ammunitionPerUse &&
        NeedsReload(*item, action))
      StartReload(*item, action);
  }
  return true;
}

void ItemInventory::Shoot(const UsableAction& action) {
  if (action.damage <= 0) return;
  GameObject* from = firePoint.Get();
  // Without a fire point the shot starts at this object's own position and follows its forward.
  const Transform& muzzle = from ? from->transform() : transform();
  Vector3 direction = muzzle.forward();
  auto hit = app().Service<physics::PhysicsWorld>().Raycast(
      muzzle.position(), direction, action.range, LayerMask::DefaultRaycast(),
      physics::QueryTriggers::Ignore);
  if (!hit) return;
  // The collider may sit on a child of the character, so the Health is looked for up the
  // hierarchy. Whatever the ray meets first ends the shot, including the shooter's own body, which
  // takes no damage.
  Health* target = hit->gameObject()->GetComponentInParent<Health>();
  if (target == nullptr || &target->gameObject() == &gameObject()) return;
  auto* relay = target->GetComponent<DamageRelay>();
  // When the relay takes the damage on, it is not applied here as well, which would count it
  // twice.
  if (relay && relay->RelayDamage(action.damage, hit->point, direction)) return;
  target->Damage(action.damage, hit->point, direction, &gameObject());
}

bool ItemInventory::ReloadItem(int slot, size_t action) {
  Item* item = GetActiveItem(slot);
  if (item == nullptr || action >= item->actions_.size() || !NeedsReload(*item, action))
    return false;
  StartReload(*item, action);
  return true;
}

void ItemInventory::StartReload(Item& item, size_t action) {
  Item::ActionState& state = item.actions_[action];
  // Set before FinishReload can run, since that does nothing for an action not marked as
  // reloading. No ammunition is taken yet, so a cancelled reload costs none.
  state.reloading = true;
  float duration = item.Action(action).reloadDuration;
  if (duration <= 0) {
    FinishReload(item.type_->name, action);
    return;
  }
  std::string typeName = item.type_->name;
  // The callback keeps a copy of the type name and the index, not a reference to the item, which
  // may have been removed before the delay ends.
  state.reload = Invoke([this, typeName, action] { FinishReload(typeName, action); }, duration);
}

void ItemInventory::FinishReload(const std::string& typeName, size_t action) {
  const ItemType* type = FindItemType(typeName);
  Item* item = type ? FindItem(*type) : nullptr;
  if (item == nullptr || action >= item->actions_.size()) return;
  Item::ActionState& state = item->actions_[action];
  if (!state.reloading) return;
  state.reloading = false;
  state.reload = {};
  const UsableAction& settings = item->Action(action);
  const ItemType* ammunition = FindItemType(settings.ammunitionType);
  if (ammunition == nullptr) return;
  int& held = counts_[ammunition->name];
  // Limited by the clip's room and by what is held when the reload ends: with clip size 11, 3
  // loaded and 5 held, 5 move and the clip has 8; with 22 held, 8 move and 14 remain.
  int moved = std::min(settings.clipSize - state.loaded, held);
  if (moved <= 0) return;
  state.loaded += moved;
  held -= moved;
  Adjusted(*ammunition, held);
}

void ItemInventory::CancelReloads(Item& item) {
  for (Item::ActionState& state : item.actions_) {
    if (state.reload) CancelInvoke(state.reload);
    state.reload = {};
    state.reloading = false;
  }
}

void ItemInventory::ReloadWhereNeeded(const ItemType& ammunition) {
  for (const auto& item : slots_) {
    if (!item || !item->equipped_) continue;
    for (size_t i = 0; i < item->actions_.size(); ++i) {
      const UsableAction& settings = item->Action(i);
      // Unlike an equip, new ammunition starts a reload only when the clip cannot cover one more
      // use, so a partly filled clip is not interrupted.
      if (settings.autoReload && settings.ammunitionType == ammunition.name &&
          item->actions_[i].loaded < settings.ammunitionPerUse && NeedsReload(*item, i))
        StartReload(*item, i);
    }
  }
}

void ItemInventory::Adjusted(const ItemType& type, int amount) {
  CharacterEvents::Raise(gameObject(), events::OnInventoryAdjustItemIdentifierAmount, type, amount);
}

// Reads the "itemTypes" and "startingItems" lists of a scene file.
struct InventoryFields {
  static bool ReadAction(ObjectFields& element, ItemType& type) {
    UsableAction action;
    element.Read("name", action.name)
        .Read("ammunitionType", action.ammunitionType)
        .Read("clipSize", action.clipSize, 1, 1e9)
        .Read("ammunitionPerUse", action.ammunitionPerUse, 1, 1e9)
        .Read("useInterval", action.useInterval, 0, 1e6)
        .Read("reloadDuration", action.reloadDuration, 0, 1e6)
        .Read("autoReload", action.autoReload)
        .Read("damage", action.damage, 0, 1e9)
        .Read("range", action.range, 0.001, 100000);
    if (!element.Ok()) return false;
    // An action with a bad field is left out of the type.
    type.actions.push_back(std::move(action));
    return true;
  }

  static bool LoadTypes(ItemInventory& inventory, const Json& list, LoadContext& context) {
    inventory.types_.clear();
    bool ok = ReadObjectList(list, context, [&](ObjectFields& element) {
      ItemType type;
      element.Read("name", type.name, true)
          .Read("slotted", type.slotted)
          .Read("capacity", type.capacity, 1, 1e9)
          .Read("equipDuration", type.equipDuration, 0, 1e6)
          .Read("dropTemplate", type.dropTemplate)
          .ReadList("actions", [&](ObjectFields& action) { ReadAction(action, type); });
      // The type's own check is reported only if its fields were read without trouble, so one
      // mistake is not reported twice.
      if (std::string problem = CheckItemType(type); !problem.empty() && element.Ok())
        element.Problem(problem);
      if (inventory.FindItemType(type.name))
        element.Problem("a second item type named '" + type.name + "'");
      if (element.Ok()) inventory.types_.push_back(std::make_unique<ItemType>(std::move(type)));
    });
    // The ammunition check waits for the whole list, so a weapon may stand before its ammunition.
    // It is the left operand so that it runs, and reports its problems, even when ok is false.
    return CheckAmmunition(inventory, context) && ok;
  }

  // Every action spends a counted type of the same inventory.
  static bool CheckAmmunition(const ItemInventory& inventory, LoadContext& context) {
    bool ok = true;
    for (const auto& type : inventory.types_) {
      for (const UsableAction& action : type->actions) {
        if (action.ammunitionType.empty()) continue;
        const ItemType* ammunition = inventory.FindItemType(action.ammunitionType);
        // Ammunition must be a counted type because FinishReload takes rounds from counts_, where
        // slotted items are not kept.
        if (ammunition && !ammunition->slotted) continue;
        context.Problem("item type '" + type->name + "', action '" + action.name +
                        "': ammunitionType '" + action.ammunitionType +
                        (ammunition ? "' is slotted" : "' is not listed"));
        ok = false;
      }
    }
    return ok;
  }

  static bool LoadStartingItems(ItemInventory& inventory, const Json& list, LoadContext& context) {
    inventory.startingItems_.clear();
    return ReadObjectList(list, context, [&](ObjectFields& element) {
      ItemInventory::StartingItem item;
      // The type name is not looked up here; an unknown one is refused and logged by PickupItem in
      // Start, as is a slot at or beyond the slot count.
      element.Read("type", item.type, true)
          .Read("amount", item.amount, 1, 1e9)
          .Read("slot", item.slot, -1, 15)
          .Read("equip", item.equip);
      if (element.Ok()) inventory.startingItems_.push_back(std::move(item));
    });
  }
};

EGRESS_REGISTER_COMPONENT(ItemInventory) {
  fields.Field("slotCount", &ItemInventory::slotCount, 1, 16)
      .Field("firePoint", &ItemInventory::firePoint)
      .Custom("itemTypes", &InventoryFields::LoadTypes)
      .Custom("startingItems", &InventoryFields::LoadStartingItems);
}

}  // namespace egress::character
