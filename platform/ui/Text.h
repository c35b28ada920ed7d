#pragma once

#include <string>
#include <vector>

#include "platform/ui/Graphic.h"
#include "platform/ui/RichText.h"

namespace egress::ui {

// A label on a canvas. The content is kept as written, colour tags included; the
// renderer draws ColourRuns() of it.
class Text : public Graphic {
 public:
  enum class Alignment {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
  };
  enum class FontStyle { Normal, Bold, Italic, BoldAndItalic };

  std::string text;
  std::string font;   // a font's name; "" is the default font
  int fontSize = 14;  // [Limit: 1..300] canvas units
  FontStyle fontStyle = FontStyle::Normal;
  Alignment alignment = Alignment::UpperLeft;
  float lineSpacing = 1;
  bool richText = true;  // colour tags are read; otherwise drawn as they are

  // The runs to draw, in the text's own colour where no tag says otherwise.
  std::vector<ColourRun> ColourRuns() const;
  // The content as read on screen.
  std::string PlainText() const;
};

}  // namespace egress::ui

template <>
struct egress::EnumNames<egress::ui::Text::Alignment> {
  using T = egress::ui::Text::Alignment;
  static constexpr std::pair<std::string_view, T> items[] = {
      {"UpperLeft", T::UpperLeft},       {"UpperCenter", T::UpperCenter},
      {"UpperRight", T::UpperRight},     {"MiddleLeft", T::MiddleLeft},
      {"MiddleCenter", T::MiddleCenter}, {"MiddleRight", T::MiddleRight},
      {"LowerLeft", T::LowerLeft},       {"LowerCenter", T::LowerCenter},
      {"LowerRight", T::LowerRight}};
};

template <>
struct egress::EnumNames<egress::ui::Text::FontStyle> {
  using T = egress::ui::Text::FontStyle;
  static constexpr std::pair<std::string_view, T> items[] = {{"Normal", T::Normal},
                                                             {"Bold", T::Bold},
                                                             {"Italic", T::Italic},
                                                             {"BoldAndItalic", T::BoldAndItalic}};
};
