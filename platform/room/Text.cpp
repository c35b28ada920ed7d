/*
 * Both functions walk the text through Sequence, which measures one code point at a time, so the
 * check and the escaping agree on what counts as UTF-8. IsUtf8 stops at the first bad spot, while
 * Printable writes it as an escape and goes on. Nothing is kept between calls.
 */
#include "platform/room/Text.h"

#include <cstdint>
#include <cstdio>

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
  // The shift leaves the lead's payload bits: 0x1F, 0x0F or 0x07 for two, three or four bytes. E2
  // 80 A8 gives 2, then 0x80, then 0x2028.
  point = lead & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) {
    if ((at(k) & 0xC0) != 0x80) return 0;
    point = (point << 6) | (at(k) & 0x3F);
  }
  return length;
}

bool Breaks(char32_t point) {
  return point < 0x20 || (point >= 0x7F && point <= 0x9F) || point == 0x2028 || point == 0x2029;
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

std::string Printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  char escape[12];
  char32_t point = 0;
  for (size_t i = 0; i < text.size();) {
    size_t n = Sequence(text, i, point);
    if (n == 0) {
      std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<uint8_t>(text[i]));
      out += escape;
      // Only one byte is skipped, so decoding resumes right after it: E2 41 becomes \xE2 followed
      // by A.
      ++i;
      continue;
    }
    if (point == '\\') {
      out += "\\\\";
    } else if (Breaks(point)) {
      std::snprintf(escape, sizeof escape, point < 0x80 ? "\\x%02X" : "\\u%04X",
                    static_cast<unsigned>(point));
      out += escape;
    } else {
      out.append(text.substr(i, n));
    }
    i += n;
  }
  return out;
}

}  // namespace egress::room
