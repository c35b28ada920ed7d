/*
 * Translates between layer numbers and names through one table indexed by layer number, and builds
 * masks from names.
 */
#include "platform/engine/Layers.h"

#include <array>

namespace egress {

namespace {
constexpr std::array<std::string_view, layers::Count> Names = {
    "Default", "TransparentFX", "Ignore Raycast", "",      "Water",     "UI", "", "",
    "Overlay", "Character",     "SubCharacter",   "Enemy", "SpawnPoint"};
}

std::optional<int> layers::FromName(std::string_view name) {
  // Unnamed slots hold empty text, so an empty name would otherwise match layer 3.
  if (name.empty()) return std::nullopt;
  for (int i = 0; i < Count; ++i)
    if (Names[i] == name) return i;
  return std::nullopt;
}

std::string_view layers::Name(int layer) {
  return layer >= 0 && layer < Count ? Names[layer] : std::string_view();
}

LayerMask LayerMask::GetMask(std::initializer_list<std::string_view> names) {
  LayerMask mask;
  // "UI" and "Enemy" set bits 5 and 11, giving 0x820.
  for (auto name : names)
    if (auto layer = layers::FromName(name)) mask.bits |= 1u << *layer;
  return mask;
}

}  // namespace egress
