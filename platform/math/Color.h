#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace egress {

// Linear RGBA, each channel 0..1.
struct Color {
  float r = 0, g = 0, b = 0, a = 1;

  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }
  constexpr bool operator==(const Color&) const = default;

  // "#RRGGBB" or "#RRGGBBAA" (the '#' may be left out); nothing for anything else.
  static std::optional<Color> FromHex(std::string_view hex);
  // "RRGGBB", upper case, no '#'.
  std::string ToHex() const;
};

}  // namespace egress
