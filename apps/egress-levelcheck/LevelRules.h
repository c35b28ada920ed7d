#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace egress::levelcheck {

// What a level scene must hold to be played: its exit entries (chosen by a room property
// when the level starts), its player spawn areas and, for a level left by other means
// (a keypad, the kitty, a scanner), the object players must reach to leave.
struct LevelRules {
  int exits = 0;
  int spawnAreas = 1;
  std::string endObject;  // a path in the scene; "" when the level has exits
};

// The rules of a scene of the build list; nothing for a scene that is not a level.
std::optional<LevelRules> RulesFor(std::string_view scene);

}  // namespace egress::levelcheck
