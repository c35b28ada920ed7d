#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/roomserver/Room.h"

namespace egress::roomserver {

// True when a room of these options (its properties in options.customProperties or
// `properties`) and this many taken places suits a random join: visible, open, with space,
// of the expected size when that is not 0, and every expected property lobby-listed and
// equal (a key that is not listed never matches).
bool SuitsRandomJoin(const room::RoomOptions& options, const room::Properties& properties,
                     int takenPlaces, const room::Properties& expected, int32_t expectedMax);

// The registry of rooms, per region, in creation order; random matchmaking searches
// it. It is the piece a shared registry would replace when rooms live on several
// threads or machines: it only reads what a room lists (flags, size, lobby properties).
class Lobby {
 public:
  Room* Find(const std::string& region, const std::string& name);
  Room* Add(std::unique_ptr<Room> room);
  void Remove(const std::string& region, const std::string& name);
  size_t Count(const std::string& region) const;
  size_t Count() const;

  // The oldest visible, open room with space whose lobby-listed properties equal every
  // expected one (a key that is not listed never matches), and of the expected size
  // when that is not 0.
  Room* FindRandom(const std::string& region, const room::Properties& expected,
                   int32_t expectedMaxPlayers);

  template <class F>
  void ForEach(F&& f) {
    for (auto& [region, rooms] : regions_) {
      for (auto& room : rooms)
        f(*room);
    }
  }
  template <class F>
  void ForEach(F&& f) const {
    for (const auto& [region, rooms] : regions_) {
      for (const auto& room : rooms)
        f(static_cast<const Room&>(*room));
    }
  }

 private:
  std::map<std::string, std::vector<std::unique_ptr<Room>>> regions_;
};

}  // namespace egress::roomserver
