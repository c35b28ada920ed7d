/*
 * Works out how a canvas maps to the screen and registers its scene-file fields. CanvasRect
 * divides the screen size by ScaleFactor, so a screen 1600 pixels wide at factor 2 is 800 units
 * wide.
 */
#include "platform/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/App.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSystem.h"

namespace egress::ui {

bool Canvas::IsRoot() const {
  // The walk starts at the parent, so the canvas does not find itself.
  for (const GameObject* o = gameObject().parent(); o; o = o->parent())
    if (o->GetComponent<Canvas>()) return false;
  return true;
}

float Canvas::ScaleFactor() const {
  if (!IsScreenSpace()) return 1;
  if (scaleMode == ScaleMode::ConstantPixelSize) return scaleFactor > 0 ? scaleFactor : 1;
  Vector2 screen = app().Service<UiSystem>().screenSize();
  // Sizes of zero or less have no usable logarithm or ratio, and CanvasRect divides by the result,
  // so the factor falls back to 1.
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0)
    return 1;
  // Blend in log space so that a screen twice as wide and half as high stays at 1.
  double byWidth = std::log2(screen.x / referenceResolution.x);
  double byHeight = std::log2(screen.y / referenceResolution.y);
  double match = std::clamp<double>(matchWidthOrHeight, 0, 1);
  // With a 1600 by 600 screen, an 800 by 600 reference and match 0.5, the logs 1 and 0 blend to
  // 0.5, a factor of about 1.41.
  return static_cast<float>(std::exp2(byWidth + (byHeight - byWidth) * match));
}

Rect Canvas::CanvasRect() const {
  if (IsScreenSpace())
    return {{0, 0}, app().Service<UiSystem>().screenSize() * (1 / ScaleFactor())};
  const UiRect* own = GetComponent<UiRect>();
  return own ? own->RectIn(Rect{}) : Rect{};
}

EGRESS_REGISTER_COMPONENT(Canvas) {
  fields.Field("renderMode", &Canvas::renderMode)
      .Field("sortingOrder", &Canvas::sortingOrder)
      .Field("scaleMode", &Canvas::scaleMode)
      .Field("scaleFactor", &Canvas::scaleFactor, 0.01, 100)
      .Field("referenceResolution", &Canvas::referenceResolution)
      .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight, 0, 1);
}

}  // namespace egress::ui
