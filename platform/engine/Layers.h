#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace egress {

// Collision and rendering layers: 32 of them, each with a name. The first eight are the
// engine's; the game's own follow.
namespace layers {
inline constexpr int Default = 0;
inline constexpr int TransparentFX = 1;
inline constexpr int IgnoreRaycast = 2;
inline constexpr int Water = 4;
inline constexpr int UI = 5;
inline constexpr int Overlay = 8;
inline constexpr int Character = 9;
inline constexpr int SubCharacter = 10;
inline constexpr int Enemy = 11;
inline constexpr int SpawnPoint = 12;  // where monsters may appear
inline constexpr int Count = 32;

// "Default", "Ignore Raycast", ...; nothing for an unknown name.
std::optional<int> FromName(std::string_view name);
// The layer's name, or "" for an unnamed layer.
std::string_view Name(int layer);
}  // namespace layers

// A set of layers, one bit each.
struct LayerMask {
  uint32_t bits = 0;

  static constexpr LayerMask All() { return {0xFFFFFFFFu}; }
  static constexpr LayerMask Of(int layer) { return {1u << layer}; }
  // Every layer but "Ignore Raycast": what a ray sees unless told otherwise.
  static constexpr LayerMask DefaultRaycast() { return {~(1u << layers::IgnoreRaycast)}; }
  // The mask of the named layers; unknown names are left out.
  static LayerMask GetMask(std::initializer_list<std::string_view> names);
  constexpr bool Contains(int layer) const {
    return layer >= 0 && layer < 32 && (bits >> layer) & 1u;
  }
  constexpr LayerMask operator|(LayerMask o) const { return {bits | o.bits}; }
  constexpr LayerMask operator~() const { return {~bits}; }
  constexpr bool operator==(const LayerMask&) const = default;
};

}  // namespace egress
