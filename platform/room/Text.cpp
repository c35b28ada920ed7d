#include "platform/room/Text.h"

#include <cstdint>

namespace egress::room {

namespace {

// The length of the well-formed sequence at text[i] and its code point; 0 when there is
// none.
size_t Sequence(std::string_view text, size_t i, char32_t& point) {
  auto at = [&](size_t k) { return static_cast<uint8_t>(text[i + k]); };
  uint8_t lead = at(0);
  if (lead < 0x80) {
    point = lead;
    return 1;
  }
  size_t length = 0;
  uint8_t low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong below
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // overlong below
    if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
  } else {
    return 0;
  }
  if (i + length > text.size() || at(1) < low || at(1) > high) return 0;
  point = lead & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) {
    if ((at(k) & 0xC0) != 0x80) return 0;
    point = (point << 6) | (at(k) & 0x3F);
  }
  return length;
}

}  // namespace

bool IsUtf8(std::string_view text) {
  char32_t point = 0;
  for (size_t i = 0; i < text.size();) {
    size_t n = Sequence(text, i, point);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

}  // namespace egress::room
