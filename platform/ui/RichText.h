#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/math/Color.h"

namespace egress::ui {

// A stretch of text drawn in one colour.
struct ColourRun {
  std::string text;
  Color color;
  bool operator==(const ColourRun&) const = default;
};

// What follows a '<' to make it a plain '<': a zero-width space (U+200B). The pair is
// never read as the start of a tag, and the space is dropped from the drawn runs.
inline constexpr std::string_view TagEscape = "\xE2\x80\x8B";

// Splits a text with colour tags into the runs a renderer draws. A tag
// "<color=#RRGGBB>" or "<color=#RRGGBBAA>" (the name in any letter case, the value
// optionally in quotes) colours what follows until its "</color>"; tags nest. A tag that
// cannot be read, or a closing tag with nothing open, is drawn as the text it is, and a
// tag left open colours the rest of the text. Adjacent runs of one colour are joined and
// empty runs dropped. Other tags are not colour tags and stay in the text. A '<' followed
// by `TagEscape` is a plain '<' and the escape is not drawn.
std::vector<ColourRun> ColourRuns(std::string_view text, Color baseColor);

// The text as drawn: the readable colour tags removed.
std::string StripColourTags(std::string_view text);

// Untrusted text (a nickname, anything a peer sends) made safe to put inside a text with
// colour tags: it is drawn exactly as it stands, so it can neither colour nor close what
// surrounds it. Every '<' is escaped; a byte that is not well-formed UTF-8 becomes U+FFFD.
std::string LiteralText(std::string_view text);

// A text wrapped in a colour tag: "<color=#RRGGBB>" + text + "</color>".
std::string Colourise(std::string_view text, Color color);

}  // namespace egress::ui
