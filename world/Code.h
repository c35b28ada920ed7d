#pragma once

#include <string>
#include <utility>

#include "platform/engine/Component.h"
#include "platform/engine/ComponentRegistry.h"

namespace egress::ui {
class Text;
}

namespace egress::world {

// Which digit of the level's pass code a display shows (Zero the first); None shows nothing.
enum class CodeIndex { Zero = 0, One = 1, Two = 2, None = 3 };

// One digit of the level's pass code, shown on a display hidden somewhere in the level:
// every peer shows the same digit of the room's code, half a second after it is in the
// room. A level without a code, or a display past the code's end, shows nothing.
class Code : public Component {
 public:
  static constexpr double ShowAfterSeconds = 0.5;

  Ref<ui::Text> _textGUI;   // the digit
  Ref<GameObject> _canvas;  // what holds it: hidden until the digit is known
  CodeIndex index = CodeIndex::None;

  // This level's code as text; "" for a level without one.
  std::string GetCode() const;

 protected:
  void Start() override;

 private:
  Routine ShowDigit();
};

}  // namespace egress::world

template <>
struct egress::EnumNames<egress::world::CodeIndex> {
  using C = egress::world::CodeIndex;
  static constexpr std::pair<std::string_view, C> items[] = {
      {"Zero", C::Zero}, {"One", C::One}, {"Two", C::Two}, {"None", C::None}};
};
