#pragma once

#include <array>
#include <string_view>

namespace egress::core {

// The character skins a player can wear, in list order; the index travels as the player
// property "Skin".
enum class Skins {
  Default = 0,
  ColeMan = 1,
  Magnate = 2,
  Daisy = 3,
  Secretary = 4,
  Patroller = 5,
  OfficerBob = 6
};

inline constexpr std::array<std::string_view, 7> SkinNames = {
    "Default", "ColeMan", "Magnate", "Daisy", "Secretary", "Patroller", "OfficerBob"};

// The index of the skin with exactly this name, or -1.
constexpr int SkinIndex(std::string_view name) {
  for (size_t i = 0; i < SkinNames.size(); ++i)
    if (SkinNames[i] == name) return static_cast<int>(i);
  return -1;
}

}  // namespace egress::core
