#pragma once

#include <string>

#include "platform/room/RoomClient.h"

namespace egress::net {

// Generic access to one player's properties. Writes go through the room service and come
// back to every peer, this one included.
struct PropertyHelper {
  // The player's value under key, or fallback when the key is missing.
  static room::Value GetProperty(const room::Player& player, const std::string& key,
                                 const room::Value& fallback);
  static void SetProperty(const std::string& key, const room::Value& value);
  // Reads the local player's int (0 when missing) and writes the sum.
  static void AddInt(const std::string& key, int32_t amount);
  static void DeleteProperty(const std::string& key);
};

// Whether a player has finished loading the scene ("rdy").
struct PlayerExt {
  static void SetReady(const room::Player& player, bool ready);
  static bool IsReady(const room::Player& player);
};

}  // namespace egress::net
