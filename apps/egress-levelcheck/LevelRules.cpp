#include "apps/egress-levelcheck/LevelRules.h"

#include <array>
#include <utility>

namespace egress::levelcheck {

std::optional<LevelRules> RulesFor(std::string_view scene) {
  // "Level!" opens one of 22 entries (its property runs 1..21), the pool level one of 3,
  // and the other exit levels one of 2; "Level0" starts players in one of two areas.
  static const std::array<std::pair<std::string_view, LevelRules>, 10> table = {{
      {"Level0", {2, 2, ""}},
      {"Level!", {22, 1, ""}},
      {"ElectricalStation", {2, 1, ""}},
      {"AbandonedOffice", {0, 1, "Marks/Keypad"}},
      {"CaveSystem", {2, 1, ""}},
      {"Poolrooms", {3, 1, ""}},
      {"LevelFun", {2, 1, ""}},
      {"KittysHouse", {0, 1, "Marks/Kitty"}},
      {"LevelEnd", {0, 1, "Marks/Keypad"}},
      {"Tutorial", {0, 1, "Marks/Scanner"}},
  }};
  for (const auto& [name, rules] : table)
    if (name == scene) return rules;
  return std::nullopt;
}

}  // namespace egress::levelcheck
