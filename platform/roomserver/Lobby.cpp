#include "platform/roomserver/Lobby.h"

#include <algorithm>

namespace egress::roomserver {

Room* Lobby::Find(const std::string& region, const std::string& name) {
  auto it = regions_.find(region);
  if (it == regions_.end()) return nullptr;
  for (auto& room : it->second) {
    if (room->Name() == name) return room.get();
  }
  return nullptr;
}

Room* Lobby::Add(std::unique_ptr<Room> room) {
  auto& rooms = regions_[room->Region()];
  rooms.push_back(std::move(room));
  return rooms.back().get();
}

void Lobby::Remove(const std::string& region, const std::string& name) {
  auto it = regions_.find(region);
  if (it == regions_.end()) return;
  auto& rooms = it->second;
  rooms.erase(
      std::remove_if(rooms.begin(), rooms.end(), [&](const auto& r) { return r->Name() == name; }),
      rooms.end());
}

size_t Lobby::Count(const std::string& region) const {
  auto it = regions_.find(region);
  return it == regions_.end() ? 0 : it->second.size();
}

size_t Lobby::Count() const {
  size_t n = 0;
  for (const auto& [region, rooms] : regions_)
    n += rooms.size();
  return n;
}

bool SuitsRandomJoin(const room::RoomOptions& options, const room::Properties& properties,
                     int takenPlaces, const room::Properties& expected, int32_t expectedMax) {
  if (!options.isVisible || !options.isOpen || takenPlaces >= options.maxPlayers) return false;
  if (expectedMax != 0 && options.maxPlayers != expectedMax) return false;
  for (const auto& [key, value] : expected) {
    const auto& listed = options.lobbyProperties;
    if (std::find(listed.begin(), listed.end(), key) == listed.end()) return false;
    if (!(room::GetValue(properties, key) == value)) return false;
  }
  return true;
}

Room* Lobby::FindRandom(const std::string& region, const room::Properties& expected,
                        int32_t expectedMaxPlayers) {
  auto it = regions_.find(region);
  if (it == regions_.end()) return nullptr;
  for (auto& room : it->second) {
    if (SuitsRandomJoin(room->Options(), room->Properties(), room->SlotCount(), expected,
                        expectedMaxPlayers)) {
      return room.get();
    }
  }
  return nullptr;
}

}  // namespace egress::roomserver
