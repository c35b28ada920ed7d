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

// Splits a text with colour tags into the runs a renderer draws. A tag
// "<color=#RRGGBB>" or "<color=#RRGGBBAA>" (the name in any letter case, the value
// optionally in quotes) colours what follows until its "</color>"; tags nest. A tag that
// cannot be read, or a closing tag with nothing open, is drawn as the text it is, and a
// tag left open colours the rest of the text. Adjacent runs of one colour are joined and
// empty runs dropped. Other tags are not colour tags and stay in the text.
std::vector<ColourRun> ColourRuns(std::string_view text, Color baseColor);

// The text as drawn: the readable colour tags removed.
std::string StripColourTags(std::string_view text);

// A text wrapped in a colour tag: "<color=#RRGGBB>" + text + "</color>".
std::string Colourise(std::string_view text, Color color);

}  // namespace egress::ui
