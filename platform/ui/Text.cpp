/*
 * Gives a label's content as coloured runs or as plain text, reading colour tags only while
 * richText is set.
 */
#include "platform/ui/Text.h"

namespace egress::ui {

std::vector<ColourRun> Text::ColourRuns() const {
  if (!richText) {
    // Matches the tagged case, which yields no run for empty text.
    if (text.empty()) return {};
    return {{text, color}};
  }
  return ui::ColourRuns(text, color);
}

std::string Text::PlainText() const {
  return richText ? StripColourTags(text) : text;
}

EGRESS_REGISTER_COMPONENT(Text) {
  GraphicFields(fields);
  fields.Field("text", &Text::text)
      .Field("font", &Text::font)
      .Field("fontSize", &Text::fontSize, 1, 300)
      .Field("fontStyle", &Text::fontStyle)
      .Field("alignment", &Text::alignment)
      .Field("lineSpacing", &Text::lineSpacing)
      .Field("richText", &Text::richText);
}

}  // namespace egress::ui
