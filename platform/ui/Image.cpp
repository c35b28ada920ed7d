/*
 * Limits the fill amount and registers an image's scene-file fields, loading fillAmount through
 * the same setter.
 */
#include "platform/ui/Image.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/SetterField.h"

namespace egress::ui {

void Image::set_fillAmount(float amount) {
  // NaN is caught first because clamp would return it unchanged.
  fillAmount_ = std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f);
}

EGRESS_REGISTER_COMPONENT(Image) {
  GraphicFields(fields);
  fields.Field("sprite", &Image::sprite)
      .Field("type", &Image::type)
      .Field("fillMethod", &Image::fillMethod)
      .Field("preserveAspect", &Image::preserveAspect)
      .Custom("fillAmount", SetterField(&Image::set_fillAmount, 0, 1));
}

}  // namespace egress::ui
