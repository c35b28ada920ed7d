/*
 * Keeps the rooms of each region and finds one by name or for a random join. The region's `rooms`
 * vector owns them, while the name map, the random-join index and the ranks hold plain pointers,
 * so adding and removing must keep all four in step. The index holds what a room listed at its
 * last Relist; FindRandom takes candidates from it and checks them against their present state.
 */
#include "platform/roomserver/Lobby.h"

#include <algorithm>

namespace egress::roomserver {

Room* Lobby::Find(const std::string& region, const std::string& name) {
  auto it = regions_.find(region);
  if (it == regions_.end()) return nullptr;
  auto room = it->second.byName.find(name);
  return room == it->second.byName.end() ? nullptr : room->second;
}

Room* Lobby::Add(std::unique_ptr<Room> room) {
  Region& region = regions_[room->Region()];
  Room* added = room.get();
  region.rooms.push_back(std::move(room));
  region.byName[added->Name()] = added;
  // The rank must be set before Relist, which skips a room without one.
  created_[added] = nextRank_++;
  Relist(*added);
  return added;
}

void Lobby::Remove(const std::string& region, const std::string& name) {
  auto it = regions_.find(region);
  if (it == regions_.end()) return;
  Region& r = it->second;
  auto named = r.byName.find(name);
  if (named == r.byName.end()) return;
  Room* gone = named->second;
  // The plain pointers go first, because erasing from `rooms` at the end destroys the room.
  r.byName.erase(named);
  r.open.Remove(gone);
  created_.erase(gone);
  ++removals_;
  std::erase_if(r.rooms, [&](const auto& room) { return room.get() == gone; });
}

size_t Lobby::Count(const std::string& region) const {
  auto it = regions_.find(region);
  return it == regions_.end() ? 0 : it->second.rooms.size();
}

size_t Lobby::Count() const {
  size_t n = 0;
  for (const auto& [region, rooms] : regions_)
    n += rooms.rooms.size();
  return n;
}

void Lobby::Relist(const Room& room) {
  auto rank = created_.find(&room);
  auto region = regions_.find(room.Region());
  if (rank == created_.end() || region == regions_.end()) return;  // not (or no longer) here
  // The rank is the one given at creation, so a full room that gets space again returns to its old
  // place ahead of younger ones.
  region->second.open.Put(const_cast<Room*>(&room), rank->second, room.Options(), room.Properties(),
                          room.SlotCount());
}

bool SuitsRandomJoin(const room::RoomOptions& options, const room::Properties& properties,
                     int takenPlaces, const room::Properties& expected, int32_t expectedMax) {
  if (!options.isVisible || !options.isOpen || takenPlaces >= options.maxPlayers) return false;
  if (expectedMax != 0 && options.maxPlayers != expectedMax) return false;
  for (const auto& [key, value] : expected) {
    const auto& listed = options.lobbyProperties;
    // An unlisted key fails even when the room's value is equal, so a joiner cannot probe hidden
    // properties.
    if (std::find(listed.begin(), listed.end(), key) == listed.end()) return false;
    if (!(room::GetValue(properties, key) == value)) return false;
  }
  return true;
}

Room* Lobby::FindRandom(const std::string& region, const room::Properties& expected,
                        int32_t expectedMaxPlayers) {
  auto it = regions_.find(region);
  if (it == regions_.end()) return nullptr;
  // The index walks just the list of the rarest expected term, so the callback must check the
  // other terms.
  Room* const* found = it->second.open.Find(expected, expectedMaxPlayers, [&](Room* room) {
    return SuitsRandomJoin(room->Options(), room->Properties(), room->SlotCount(), expected,
                           expectedMaxPlayers);
  });
  return found ? *found : nullptr;
}

}  // namespace egress::roomserver
