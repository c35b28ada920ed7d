#pragma once

#include <span>
#include <string_view>

#include "platform/room/Value.h"

namespace egress::world {

// What a level's players achieve that the room keeps: the flags of the items taken (keys,
// the crowbar, fuel, the ID card, the machines started), the counters ("Fuse", "Toy", the
// presses of buttons and wall triggers) and the pressed state of each switch or button.
// It belongs to one level: when the master loads the next one, these keys are cleared, so
// the next lap of the campaign finds every door locked again. The exits and pass codes,
// drawn once per room, are not among them.
//
// A machine that keeps a new key in the room adds it here: its exact name to
// LevelProgressKeys, or, for keys made per object, the part its names start with to
// LevelProgressPrefixes.
std::span<const std::string_view> LevelProgressKeys();
std::span<const std::string_view> LevelProgressPrefixes();
bool IsLevelProgressKey(std::string_view key);

// The write that clears every progress key `properties` holds (null values erase a key);
// empty when there is nothing to clear.
room::Properties LevelProgressCleared(const room::Properties& properties);

}  // namespace egress::world
