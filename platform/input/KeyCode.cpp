/*
 * Looks names and keys up by linear search in the EnumNames table, so both directions share one
 * list.
 */
#include "platform/input/KeyCode.h"

namespace egress::input {

std::string_view KeyCodeName(KeyCode key) {
  for (const auto& [name, k] : EnumNames<KeyCode>::items)
    if (k == key) return name;
  return "";
}

std::optional<KeyCode> KeyCodeFromName(std::string_view name) {
  for (const auto& [n, k] : EnumNames<KeyCode>::items)
    if (n == name) return k;
  return std::nullopt;
}

}  // namespace egress::input
