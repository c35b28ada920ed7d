/*
 * Cuts UTF-8 text into characters by stepping from lead byte to lead byte. The counting and
 * cutting functions walk with SequenceLength, and PopBack works through Characters. Each step
 * covers at least one byte, so malformed text cannot stall a loop.
 */
#include "platform/ui/Utf8.h"

namespace egress::ui::utf8 {

namespace {

// Bytes of the sequence starting at text[i], 1 for a broken one.
size_t SequenceLength(std::string_view text, size_t i) {
  auto lead = static_cast<unsigned char>(text[i]);
  size_t length = lead < 0x80           ? 1
                  : (lead >> 5) == 0x6  ? 2
                  : (lead >> 4) == 0xE  ? 3
                  : (lead >> 3) == 0x1E ? 4
                                        : 0;
  // A stray continuation byte, or a sequence that the end of the text cuts off, counts as one
  // byte.
  if (length == 0 || i + length > text.size()) return 1;
  for (size_t k = 1; k < length; ++k)
    if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 1;
  return length;
}

}  // namespace

std::vector<std::string_view> Characters(std::string_view text) {
  std::vector<std::string_view> out;
  for (size_t i = 0; i < text.size();) {
    size_t n = SequenceLength(text, i);
    // The views point into the caller's text and last no longer than it does.
    out.push_back(text.substr(i, n));
    i += n;
  }
  return out;
}

size_t Length(std::string_view text) {
  size_t count = 0;
  for (size_t i = 0; i < text.size(); i += SequenceLength(text, i))
    ++count;
  return count;
}

std::string_view Prefix(std::string_view text, size_t characters) {
  size_t i = 0;
  for (size_t count = 0; i < text.size() && count < characters; ++count)
    i += SequenceLength(text, i);
  return text.substr(0, i);
}

bool PopBack(std::string& text) {
  if (text.empty()) return false;
  auto chars = Characters(text);
  text.resize(text.size() - chars.back().size());
  return true;
}

}  // namespace egress::ui::utf8
