/*
 * Gives doors and drawers their identifiers in Awake, then uses those identifiers to route room
 * events to the right handler. OnEventReceived sends each event to a method that checks payload
 * and identifier before it touches a handler, and Refuse logs what fails. Open doors reach a
 * newcomer by a separate path: SyncDoors sends a list to that player alone, and OnOpenDoors
 * applies one such list per join, guarded by initialised. Awake has to run before any lookup,
 * since the lookups search the lists it fills.
 */
#include "world/DoorsController.h"

#include <string>

#include "net/RoomKeys.h"
#include "platform/engine/App.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/room/RoomService.h"
#include "world/DoorHandler.h"
#include "world/DrawerHandler.h"

namespace egress::world {

namespace {

using room::Value;
using room::ValueType;

// The identifier at `position` of a list, or -1 when it is not there.
int PositionOf(const std::vector<int>& ids, int id) {
  for (size_t i = 0; i < ids.size(); ++i)
    if (ids[i] == id) return static_cast<int>(i);
  return -1;
}

// An array payload whose leading values have the given kinds, or null.
const Value::Array* Fields(const Value& payload, std::initializer_list<ValueType> kinds) {
  if (payload.Type() != ValueType::Array) return nullptr;
  const Value::Array& fields = payload.AsArray();
  // The count must match exactly, so a payload with a value too many is refused just like one with
  // a value missing; this also keeps the index in the loop below within the array.
  if (fields.size() != kinds.size()) return nullptr;
  size_t i = 0;
  for (ValueType kind : kinds)
    if (fields[i++].Type() != kind) return nullptr;
  return &fields;
}

}  // namespace

void DoorsController::Awake() {
  doorIds.clear();
  drawerIds.clear();
  for (size_t i = 0; i < doors.size(); ++i) {
    // An empty entry still uses up its number, so a door missing from the scene does not shift
    // those after it: in a list of door, empty, door the identifiers are 100, 101 and 102.
    int id = FirstDoorID + static_cast<int>(i);
    if (doors[i]) doors[i]->doorID = id;
    // Pushed for empty entries too, because FindDoor uses a position in doorIds as an index into
    // doors; the two lists must keep the same length and order.
    doorIds.push_back(id);
  }
  for (size_t i = 0; i < drawers.size(); ++i) {
    int id = FirstDrawerID + static_cast<int>(i);
    if (drawers[i]) drawers[i]->drawerID = id;
    drawerIds.push_back(id);
  }
}

// Null both for an unknown identifier and for a number whose entry is empty. With three doors, 102
// is found at position 2 and gives doors[2], while 103 gives null.
DoorHandler* DoorsController::FindDoor(int doorID) const {
  int at = PositionOf(doorIds, doorID);
  return at < 0 ? nullptr : doors[static_cast<size_t>(at)].Get();
}

DrawerHandler* DoorsController::FindDrawer(int drawerID) const {
  int at = PositionOf(drawerIds, drawerID);
  return at < 0 ? nullptr : drawers[static_cast<size_t>(at)].Get();
}

void DoorsController::OnJoinedRoom() {
  // A room joined again (after a drop) brings a new list of open doors.
  initialised = false;
}

// Nothing here singles out one peer to answer, so a newcomer may get several lists; its
// initialised flag makes it apply just the first valid one.
void DoorsController::OnPlayerEntered(const room::Player& player) {
  SyncDoors(player);
}

void DoorsController::SyncDoors(const room::Player& joining) {
  log().Info("syncDoor");
  Value::IntArray open;
  for (const Ref<DoorHandler>& door : realDoors)
    if (door && door->EndState()) open.push_back(door->doorID);
  // OnOpenDoors refuses an empty list, so none is sent.
  if (open.empty()) return;
  room::RoomService::Of(app()).RaiseEvent(net::events::OpenDoors, Value(std::move(open)),
                                          room::EventReceivers::Actors, {joining.actorNumber});
}

void DoorsController::OnEventReceived(uint8_t code, const Value& payload, int32_t sender) {
  switch (code) {
    case net::events::DoorOperated:
      OnDoorEvent(payload, sender);
      break;
    case net::events::DrawerOperated:
      OnDrawerEvent(payload, sender);
      break;
    case net::events::OpenDoors:
      OnOpenDoors(payload, sender);
      break;
    default:
      break;
  }
}

void DoorsController::Refuse(int code, int32_t sender, const std::string& why) const {
  log().Warning("event " + std::to_string(code) + " from player " + std::to_string(sender) +
                " ignored: " + why);
}

void DoorsController::OnDoorEvent(const Value& payload, int32_t sender) {
  const auto* fields = Fields(payload, {ValueType::Int, ValueType::Bool, ValueType::Bool});
  if (!fields) return Refuse(net::events::DoorOperated, sender, "not [door, open, enemy]");
  int id = (*fields)[0].AsInt();
  DoorHandler* door = FindDoor(id);
  if (!door) return Refuse(net::events::DoorOperated, sender, "no door " + std::to_string(id));
  bool isAi = (*fields)[2].AsBool();
  const room::RoomInfo* current = room::RoomService::Of(app()).CurrentRoom();
  // A player's own event skips this test. For an enemy's, having no current room counts as a
  // refusal, as there is then no master client to compare the sender with.
  if (isAi && (!current || current->masterClient != sender))
    return Refuse(net::events::DoorOperated, sender,
                  "only the master client opens doors for enemies");
  door->OpenDoor((*fields)[1].AsBool(), isAi);
}

void DoorsController::OnDrawerEvent(const Value& payload, int32_t sender) {
  const auto* fields = Fields(payload, {ValueType::Int, ValueType::Bool});
  if (!fields) return Refuse(net::events::DrawerOperated, sender, "not [drawer, open]");
  int id = (*fields)[0].AsInt();
  DrawerHandler* drawer = FindDrawer(id);
  if (!drawer)
    return Refuse(net::events::DrawerOperated, sender, "no drawer " + std::to_string(id));
  drawer->OpenDrawer((*fields)[1].AsBool());
}

void DoorsController::OnOpenDoors(const Value& payload, int32_t sender) {
  // Later lists are dropped without a log line, since they are expected when several peers answer.
  if (initialised) return;
  if (payload.Type() != ValueType::IntArray)
    return Refuse(net::events::OpenDoors, sender, "not a list of doors");
  const Value::IntArray& ids = payload.AsIntArray();
  // In a level of three doors a list of four identifiers is refused here, before any lookup.
  if (ids.empty() || ids.size() > doors.size())
    return Refuse(net::events::OpenDoors, sender,
                  "a list of " + std::to_string(ids.size()) + " doors for a level of " +
                      std::to_string(doors.size()));
  // The whole list is checked before any door changes. One unknown identifier therefore leaves all
  // doors as they were and initialised still false, so that another peer's list can be applied
  // instead.
  for (int id : ids)
    if (!FindDoor(id))
      return Refuse(net::events::OpenDoors, sender, "no door " + std::to_string(id));
  initialised = true;
  for (int id : ids)
    FindDoor(id)->SyncDoor();
}

EGRESS_REGISTER_COMPONENT(DoorsController) {
  fields.Field("doors", &DoorsController::doors)
      .Field("realDoors", &DoorsController::realDoors)
      .Field("drawers", &DoorsController::drawers);
}

}  // namespace egress::world
