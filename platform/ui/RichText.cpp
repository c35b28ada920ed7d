/*
 * Turns marked-up text into coloured runs with one pass from left to right, and offers the reverse
 * helpers that escape or wrap text. The scan looks only at each '<' and decides whether it is an
 * escaped one, an opening tag, a closing tag or plain text. A stack of open colours gives the
 * colour of the text being gathered, and stripping tags reuses the same scan, so both agree on
 * what counts as a tag.
 */
#include "platform/ui/RichText.h"

#include <cctype>
#include <optional>

#include "platform/ui/Utf8.h"

namespace egress::ui {

namespace {

constexpr std::string_view OpenPrefix = "<color=";
constexpr std::string_view CloseTag = "</color>";

// Only text is lowered, so prefix must be given in lower case. The casts matter because
// std::tolower is undefined for negative char values.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    auto a = static_cast<unsigned char>(text[i]), b = static_cast<unsigned char>(prefix[i]);
    if (std::tolower(a) != b) return false;
  }
  return true;
}

struct OpenTag {
  Color color;
  size_t length;  // characters the tag takes, '<' to '>'
};

// A readable opening colour tag at the start of text, or nothing.
std::optional<OpenTag> ReadOpenTag(std::string_view text) {
  if (!StartsWithNoCase(text, OpenPrefix)) return std::nullopt;
  // A '<' before the '>' makes the tag unreadable, so a broken tag can't swallow the start of the
  // next one.
  size_t end = text.find_first_of("<>", OpenPrefix.size());
  if (end == std::string_view::npos || text[end] != '>') return std::nullopt;
  std::string_view value = text.substr(OpenPrefix.size(), end - OpenPrefix.size());
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  if (value.empty() || value.front() != '#') return std::nullopt;
  std::optional<Color> color = Color::FromHex(value);
  if (!color) return std::nullopt;
  // For "<color=#FF0000>" the '>' is at index 14, so the length is 15.
  return OpenTag{*color, end + 1};
}

// Joining here keeps neighbours of one colour in a single run even when a tag or an escape stood
// between them.
void Append(std::vector<ColourRun>& runs, std::string_view text, Color color) {
  if (text.empty()) return;
  if (!runs.empty() && runs.back().color == color) {
    runs.back().text += text;
    return;
  }
  runs.push_back({std::string(text), color});
}

}  // namespace

std::vector<ColourRun> ColourRuns(std::string_view text, Color baseColor) {
  std::vector<ColourRun> runs;
  std::vector<Color> open;
  auto current = [&] { return open.empty() ? baseColor : open.back(); };
  size_t plainStart = 0;
  size_t i = 0;
  // Emits the text gathered since plainStart in the current colour. It must run before the stack
  // is pushed or popped, or that text would take the colour of what follows it.
  auto flush = [&](size_t upTo) {
    Append(runs, text.substr(plainStart, upTo - plainStart), current());
  };
  while ((i = text.find('<', i)) != std::string_view::npos) {
    std::string_view rest = text.substr(i);
    if (rest.substr(1).starts_with(TagEscape)) {
      flush(i + 1);  // the '<' itself
      i += 1 + TagEscape.size();
      plainStart = i;
    } else if (auto tag = ReadOpenTag(rest)) {
      flush(i);
      open.push_back(tag->color);
      i += tag->length;
      plainStart = i;
    } else if (!open.empty() && StartsWithNoCase(rest, CloseTag)) {
      flush(i);
      open.pop_back();
      i += CloseTag.size();
      plainStart = i;
    } else {
      // Steps over the '<' alone, so in "<<color=#FF0000>" the tag at the second one is still
      // found.
      ++i;  // not a colour tag this time: it stays in the text
    }
  }
  flush(text.size());
  return runs;
}

std::string StripColourTags(std::string_view text) {
  std::string plain;
  for (const auto& run : ColourRuns(text, Color::White()))
    plain += run.text;
  return plain;
}

std::string LiteralText(std::string_view text) {
  constexpr std::string_view Replacement = "\xEF\xBF\xBD";
  std::string literal;
  literal.reserve(text.size());
  for (std::string_view character : utf8::Characters(text)) {
    // No UTF-8 character is a lone byte of 0x80 or above, so such a piece is malformed.
    bool broken = character.size() == 1 && static_cast<unsigned char>(character[0]) >= 0x80;
    literal += broken ? Replacement : character;
    if (character == "<") literal += TagEscape;
  }
  return literal;
}

std::string Colourise(std::string_view text, Color color) {
  return "<color=#" + color.ToHex() + ">" + std::string(text) + "</color>";
}

}  // namespace egress::ui
