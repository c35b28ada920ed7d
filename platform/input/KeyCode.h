/*
 * Numbers the virtual keys without gaps and pairs each with the text that names it in scene files.
 * The numbers serve VirtualKeys as indexes into its bitsets and waiting queues, with None and
 * Count as the bounds of what it accepts. The table at the end feeds KeyCodeName and
 * KeyCodeFromName, which search it in opposite directions. A new key therefore needs an entry in
 * the enum and another in the table.
 */
#pragma once

#include <optional>
#include <string_view>
#include <utility>

#include "platform/engine/ComponentRegistry.h"

namespace egress::input {

// The keys the input layer knows: letters, digits and a few control keys. The touch
// controls press them from on-screen buttons; a desktop keyboard presses them directly.
enum class KeyCode {
  // Value 0 and the default of the components that carry a key. VirtualKeys treats it as no key:
  // reading it gives false and pressing it changes nothing, so a KeyToggle left at None is never
  // flipped by the keyboard.
  None,
  A,
  B,
  C,
  D,
  E,
  F,
  G,
  H,
  I,
  J,
  K,
  L,
  M,
  N,
  O,
  P,
  Q,
  R,
  S,
  T,
  U,
  V,
  W,
  X,
  Y,
  Z,
  // The digits follow the 26 letters: Alpha0 is 27 and Alpha9 is 36. The value is thus not the
  // digit itself.
  Alpha0,
  Alpha1,
  Alpha2,
  Alpha3,
  Alpha4,
  Alpha5,
  Alpha6,
  Alpha7,
  Alpha8,
  Alpha9,
  Space,
  Return,
  Escape,
  Backspace,
  Tab,
  // Left and right modifiers are separate keys with separate states, so code that means either one
  // has to ask for both.
  LeftShift,
  RightShift,
  LeftControl,
  RightControl,
  LeftAlt,
  RightAlt,
  UpArrow,
  DownArrow,
  LeftArrow,
  RightArrow,
  // Must stay last: its value, 52, is the number of entries before it, None included, and
  // VirtualKeys sizes its storage by it. A key placed after it would fail the range check there
  // and be ignored.
  Count
};

// "M", "Alpha3", "Space"; "" for Count.
std::string_view KeyCodeName(KeyCode key);
// Needs an exact match, case included: "m" and "Shift" both give nullopt. "None" is a name like
// the others, so a result that holds a value may still be KeyCode::None.
std::optional<KeyCode> KeyCodeFromName(std::string_view name);

}  // namespace egress::input

template <>
struct egress::EnumNames<egress::input::KeyCode> {
  using K = egress::input::KeyCode;
  // The searches compare entries and not positions, so the order here is free. A key left out
  // would get the name "" and could not be found by name. Count has no entry because it is a bound
  // and not a key.
  static constexpr std::pair<std::string_view, K> items[] = {{"None", K::None},
                                                             {"A", K::A},
                                                             {"B", K::B},
                                                             {"C", K::C},
                                                             {"D", K::D},
                                                             {"E", K::E},
                                                             {"F", K::F},
                                                             {"G", K::G},
                                                             {"H", K::H},
                                                             {"I", K::I},
                                                             {"J", K::J},
                                                             {"K", K::K},
                                                             {"L", K::L},
                                                             {"M", K::M},
                                                             {"N", K::N},
                                                             {"O", K::O},
                                                             {"P", K::P},
                                                             {"Q", K::Q},
                                                             {"R", K::R},
                                                             {"S", K::S},
                                                             {"T", K::T},
                                                             {"U", K::U},
                                                             {"V", K::V},
                                                             {"W", K::W},
                                                             {"X", K::X},
                                                             {"Y", K::Y},
                                                             {"Z", K::Z},
                                                             {"Alpha0", K::Alpha0},
                                                             {"Alpha1", K::Alpha1},
                                                             {"Alpha2", K::Alpha2},
                                                             {"Alpha3", K::Alpha3},
                                                             {"Alpha4", K::Alpha4},
                                                             {"Alpha5", K::Alpha5},
                                                             {"Alpha6", K::Alpha6},
                                                             {"Alpha7", K::Alpha7},
                                                             {"Alpha8", K::Alpha8},
                                                             {"Alpha9", K::Alpha9},
                                                             {"Space", K::Space},
                                                             {"Return", K::Return},
                                                             {"Escape", K::Escape},
                                                             {"Backspace", K::Backspace},
                                                             {"Tab", K::Tab},
                                                             {"LeftShift", K::LeftShift},
                                                             {"RightShift", K::RightShift},
                                                             {"LeftControl", K::LeftControl},
                                                             {"RightControl", K::RightControl},
                                                             {"LeftAlt", K::LeftAlt},
                                                             {"RightAlt", K::RightAlt},
                                                             {"UpArrow", K::UpArrow},
                                                             {"DownArrow", K::DownArrow},
                                                             {"LeftArrow", K::LeftArrow},
                                                             {"RightArrow", K::RightArrow}};
};
