#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Ref.h"
#include "platform/math/Vector3.h"
#include "platform/ui/PointerHandler.h"
#include "platform/ui/UiRect.h"

namespace egress::input {

// An on-screen stick: a drag that starts on it (a raycast-target graphic at or below its
// object) becomes an input vector. The vector is the pointer's offset from the centre of
// the background, in units of the background's half size, at most 1 long, 0 inside the
// dead zone, and with the axis left out by axisOptions held at 0. The handle follows it,
// handleRange background radii at most. Releasing the pointer centres it again.
// With snapX (snapY) the horizontal (vertical) value reads -1, 0 or 1: the direction is
// taken to the nearest of eight compass points. Subclasses (a floating stick that
// appears where the finger touches) override the pointer hooks and call the base ones.
class Joystick : public Component, public ui::PointerHandler {
 public:
  enum class AxisOptions { Both, Horizontal, Vertical };

  float handleRange = 1;  // [Limit: >= 0] background radii
  float deadZone = 0;     // [Limit: 0..1]
  AxisOptions axisOptions = AxisOptions::Both;
  bool snapX = false;
  bool snapY = false;
  Ref<ui::UiRect> background;  // the object's own UiRect when the file names none
  Ref<ui::UiRect> handle;

  float Horizontal() const;
  float Vertical() const;
  Vector2 Direction() const { return {Horizontal(), Vertical()}; }
  // The vector before snapping.
  Vector2 RawInput() const { return input_; }
  bool IsPressed() const { return pressed_; }

  void OnPointerDown(const ui::PointerEventData& event) override;
  void OnDrag(const ui::PointerEventData& event) override;
  void OnPointerUp(const ui::PointerEventData& event) override;

 protected:
  void Awake() override;
  void OnDisable() override;
  // Back to the centre with no input.
  void Release();
  // A screen point in the units of the stick's canvas.
  Vector2 ScreenToCanvas(Vector2 screenPoint) const;

 private:
  float Snap(float value, float other) const;
  Vector2 input_;
  bool pressed_ = false;
};

}  // namespace egress::input

template <>
struct egress::EnumNames<egress::input::Joystick::AxisOptions> {
  using T = egress::input::Joystick::AxisOptions;
  static constexpr std::pair<std::string_view, T> items[] = {
      {"Both", T::Both}, {"Horizontal", T::Horizontal}, {"Vertical", T::Vertical}};
};
