#pragma once

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/roomserver/RandomJoinIndex.h"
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
// A room is found by its name and a random join by the rooms open to one, never by a
// walk over every room: the server looks its sender's room up on every message.
class Lobby {
 public:
  Room* Find(const std::string& region, const std::string& name);
  Room* Add(std::unique_ptr<Room> room);
  void Remove(const std::string& region, const std::string& name);
  size_t Count(const std::string& region) const;
  size_t Count() const;
  // Rooms removed so far: a room found while this stays the same still exists.
  uint64_t Removals() const { return removals_; }
  // What the room lists changed (its flags, players or lobby properties): a random join
  // sees it from now on.
  void Relist(const Room& room);

  // The oldest visible, open room with space whose lobby-listed properties equal every
  // expected one (a key that is not listed never matches), and of the expected size
  // when that is not 0.
  Room* FindRandom(const std::string& region, const room::Properties& expected,
                   int32_t expectedMaxPlayers);

  template <class F>
  void ForEach(F&& f) {
    for (auto& [region, rooms] : regions_) {
      for (auto& room : rooms.rooms)
        f(*room);
    }
  }
  template <class F>
  void ForEach(F&& f) const {
    for (const auto& [region, rooms] : regions_) {
      for (const auto& room : rooms.rooms)
        f(static_cast<const Room&>(*room));
    }
  }

 private:
  struct Region {
    std::vector<std::unique_ptr<Room>> rooms;  // in creation order
    std::unordered_map<std::string, Room*> byName;
    RandomJoinIndex<Room*> open;  // ranked by creation
  };
  std::map<std::string, Region> regions_;
  std::unordered_map<const Room*, int64_t> created_;  // each room's rank in creation order
  int64_t nextRank_ = 0;
  uint64_t removals_ = 0;
};

}  // namespace egress::roomserver
