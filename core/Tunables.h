#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <variant>

#include "core/GameManager.h"

namespace egress::core {

// How the remote configuration service is asked for a value before it is narrowed to
// the field: 64-bit float to float, 64-bit integer to int (truncated to 32 bits), bool.
enum class RemoteType { Double, Long, Bool };

// The values a number may take; both ends included.
struct TunableRange {
  double min;
  double max;
};

struct Tunable {
  std::string_view key;
  RemoteType remote;
  std::variant<float GameManager::*, int GameManager::*, bool GameManager::*> field;
  std::string_view fieldName;  // as scene files name the field
  // A remote value outside it is clamped into it, a scene value outside it refused;
  // none for switches and version codes.
  std::optional<TunableRange> range;
};

// The 33 tunables in the order their values are copied into GameManager.
extern const std::array<Tunable, 33> Tunables;

// The order in which the defaults are registered with the remote configuration service.
extern const std::array<std::string_view, 33> TunableDefaultOrder;

// The tunable of a key, or null.
const Tunable* FindTunable(std::string_view key);

}  // namespace egress::core
