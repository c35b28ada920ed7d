#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/math/Color.h"
#include "platform/tween/Fadeable.h"

namespace egress::ui {

class UiRect;

// Something drawn on a canvas: an image or a text. Its colour tints it and its alpha
// fades it (tweens fade it through Fadeable); raycastTarget says whether pointers hit it
// (and so reach the controls above it). A disabled graphic is not drawn and not hit.
class Graphic : public Component, public Fadeable {
 public:
  Color color = Color::White();
  bool raycastTarget = true;

  float alpha() const override { return color.a; }
  void set_alpha(float a) override { color.a = a; }
  // Drawn: enabled, on an active object, and not fully transparent.
  bool IsVisible() const { return isActiveAndEnabled() && color.a > 0; }
  UiRect* rect() const;
};

// The scene-file fields every graphic has, for the registration of a graphic type.
template <class T>
void GraphicFields(FieldTable<T>& fields) {
  fields.template Field<Color>("color", &Graphic::color)
      .template Field<bool>("raycastTarget", &Graphic::raycastTarget);
}

}  // namespace egress::ui
