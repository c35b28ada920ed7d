#pragma once

#include <string_view>
#include <utility>

#include "platform/engine/Component.h"
#include "platform/engine/ComponentRegistry.h"

namespace egress::world {

// Marks a key object of a level with its kind. When any player has taken a key of a kind,
// every peer removes the level's key objects of that kind.
class KeyType : public Component {
 public:
  // The same numbers and names as the first four item kinds; the names are room keys.
  enum class Keys { RedKey = 0, BlueKey = 1, GreenKey = 2, IronKey = 3 };
  Keys key = Keys::RedKey;

  static std::string_view Name(Keys key);
};

}  // namespace egress::world

template <>
struct egress::EnumNames<egress::world::KeyType::Keys> {
  using K = egress::world::KeyType::Keys;
  static constexpr std::pair<std::string_view, K> items[] = {{"RedKey", K::RedKey},
                                                             {"BlueKey", K::BlueKey},
                                                             {"GreenKey", K::GreenKey},
                                                             {"IronKey", K::IronKey}};
};
