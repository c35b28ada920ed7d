#pragma once

#include <string>

#include "platform/ui/Graphic.h"

namespace egress::ui {

// A picture on a canvas: a sprite by name (or a plain rectangle without one), tinted by
// its colour. A filled image shows only the part fillAmount says (a battery bar, a
// cooldown ring), cut in the direction of fillMethod.
class Image : public Graphic {
 public:
  enum class Type { Simple, Sliced, Tiled, Filled };
  enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };

  std::string sprite;
  Type type = Type::Simple;
  FillMethod fillMethod = FillMethod::Horizontal;
  bool preserveAspect = false;

  float fillAmount() const { return fillAmount_; }
  void set_fillAmount(float amount);  // clamped to [0, 1]

 private:
  float fillAmount_ = 1;
};

}  // namespace egress::ui

template <>
struct egress::EnumNames<egress::ui::Image::Type> {
  using T = egress::ui::Image::Type;
  static constexpr std::pair<std::string_view, T> items[] = {
      {"Simple", T::Simple}, {"Sliced", T::Sliced}, {"Tiled", T::Tiled}, {"Filled", T::Filled}};
};

template <>
struct egress::EnumNames<egress::ui::Image::FillMethod> {
  using T = egress::ui::Image::FillMethod;
  static constexpr std::pair<std::string_view, T> items[] = {{"Horizontal", T::Horizontal},
                                                             {"Vertical", T::Vertical},
                                                             {"Radial90", T::Radial90},
                                                             {"Radial180", T::Radial180},
                                                             {"Radial360", T::Radial360}};
};
