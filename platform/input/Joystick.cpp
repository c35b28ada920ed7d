/*
 * Turns pointer events into a vector kept in input_, which the readers snap on demand, so the
 * unsnapped vector stays available whatever snapX and snapY say. Press and drag share one
 * calculation, while pointer up and disabling share one reset. Both paths also move the handle,
 * when there is one, so that it shows the current vector.
 */
#include "platform/input/Joystick.h"

#include <cmath>

namespace egress::input {

namespace {

// tan(67.5°): past this angle from an axis the direction's nearest compass point lies on
// the other axis.
constexpr float SnapSlope = 2.4142136f;

float Sign(float v) {
  return v > 0 ? 1.0f : v < 0 ? -1.0f : 0.0f;
}

}  // namespace

float Joystick::Snap(float value, float other) const {
  if (value == 0) return 0;
  if (axisOptions != AxisOptions::Both) return Sign(value);
  // At 80 degrees the vector is about (0.17, 0.98): 0.98 exceeds 0.17 * 2.414 = 0.41, so x reads
  // 0. At 60 degrees it is (0.5, 0.87): 0.87 is below 1.21, so x reads 1.
  return std::abs(other) > std::abs(value) * SnapSlope ? 0.0f : Sign(value);
}

float Joystick::Horizontal() const {
  return snapX ? Snap(input_.x, input_.y) : input_.x;
}

float Joystick::Vertical() const {
  return snapY ? Snap(input_.y, input_.x) : input_.y;
}

Vector2 Joystick::ScreenToCanvas(Vector2 screenPoint) const {
  const ui::UiRect* bg = background.Get();
  float scale = bg ? bg->ScaleFactor() : 1.0f;
  return screenPoint * (1.0f / scale);
}

void Joystick::OnPointerDown(const ui::PointerEventData& event) {
  pressed_ = true;
  OnDrag(event);
}

void Joystick::OnDrag(const ui::PointerEventData& event) {
  const ui::UiRect* bg = background.Get();
  if (!pressed_ || bg == nullptr) return;
  ui::Rect area = bg->CanvasRect();
  Vector2 radius = area.size * 0.5f;
  // A background without area would make the division below meaningless; the last vector stays.
  if (radius.x <= 0 || radius.y <= 0) return;
  Vector2 offset = ScreenToCanvas(event.position) - area.center();
  Vector2 v{offset.x / radius.x, offset.y / radius.y};
  if (axisOptions == AxisOptions::Vertical) v.x = 0;
  if (axisOptions == AxisOptions::Horizontal) v.y = 0;
  float length = v.Magnitude();
  // Measured after an axis is dropped, so a push purely along the dropped axis counts as no push.
  if (length < deadZone)
    v = {};
  else if (length > 1)
    v = v * (1 / length);
  input_ = v;
  if (ui::UiRect* h = handle.Get()) h->anchoredPosition = ui::Scale(v, radius) * handleRange;
}

void Joystick::OnPointerUp(const ui::PointerEventData&) {
  Release();
}

void Joystick::Release() {
  pressed_ = false;
  input_ = {};
  if (ui::UiRect* h = handle.Get()) h->anchoredPosition = {};
}

void Joystick::Awake() {
  if (!background) background = GetComponent<ui::UiRect>();
}

void Joystick::OnDisable() {
  Release();
}

EGRESS_REGISTER_COMPONENT(Joystick) {
  fields.Field("handleRange", &Joystick::handleRange, 0, 100)
      .Field("deadZone", &Joystick::deadZone, 0, 1)
      .Field("axisOptions", &Joystick::axisOptions)
      .Field("snapX", &Joystick::snapX)
      .Field("snapY", &Joystick::snapY)
      .Field("background", &Joystick::background)
      .Field("handle", &Joystick::handle);
}

}  // namespace egress::input
