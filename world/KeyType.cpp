/*
 * Looks a key kind up in its name table; a value outside it gives an empty name.
 */
#include "world/KeyType.h"

namespace egress::world {

std::string_view KeyType::Name(Keys key) {
  for (const auto& [name, value] : EnumNames<Keys>::items)
    if (value == key) return name;
  return {};
}

EGRESS_REGISTER_COMPONENT(KeyType) {
  fields.Field("key", &KeyType::key);
}

}  // namespace egress::world
