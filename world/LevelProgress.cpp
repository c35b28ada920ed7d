#include "world/LevelProgress.h"

#include <algorithm>
#include <array>

#include "net/RoomKeys.h"

namespace egress::world {

namespace {

constexpr std::array<std::string_view, 13> Keys = {
    // item flags
    "RedKey", "BlueKey", "GreenKey", "IronKey", "IdCard", "Fuel", "CrowBar", "Generator", "FuseBox",
    // counters
    "Fuse", "Toy", net::roomkeys::ButtonClick, net::roomkeys::TriggerClick};

// Keys named per object start with one of these: the pressed flags of buttons and wall
// triggers, the flags of the electrical switches (named after their scene objects), and
// the claims of items taken once (a fuse, a toy, a weapon), so that the same level's next
// lap has its items to take again.
constexpr std::array<std::string_view, 4> Prefixes = {"ButtonClick/", "TriggerClick/",
                                                      "ElectricalSwitch_", "Taken/"};

}  // namespace

std::span<const std::string_view> LevelProgressKeys() {
  return Keys;
}

std::span<const std::string_view> LevelProgressPrefixes() {
  return Prefixes;
}

bool IsLevelProgressKey(std::string_view key) {
  if (std::find(Keys.begin(), Keys.end(), key) != Keys.end()) return true;
  return std::any_of(Prefixes.begin(), Prefixes.end(),
                     [key](std::string_view prefix) { return key.starts_with(prefix); });
}

room::Properties LevelProgressCleared(const room::Properties& properties) {
  room::Properties cleared;
  for (const auto& [key, value] : properties)
    if (IsLevelProgressKey(key)) cleared[key] = room::Value();
  return cleared;
}

}  // namespace egress::world
