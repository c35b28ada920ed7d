/*
 * Follows one finger from its touch inside the area until it lifts, and turns its movement into
 * additions to the two look axes. Enabling subscribes to Input's finger events and disabling ends
 * the subscriptions. Between events, finger_ says whose movement counts and last_ where that
 * finger was.
 */
#include "platform/input/TouchLookArea.h"

#include "platform/engine/App.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/input/Input.h"
#include "platform/ui/UiSystem.h"

namespace egress::input {

bool TouchLookArea::Contains(Vector2 screenPoint) const {
  Vector2 size = app().Service<ui::UiSystem>().screenSize();
  if (size.x <= 0 || size.y <= 0) return false;
  Vector2 v{screenPoint.x / size.x, screenPoint.y / size.y};
  // The borders count as inside. On a 1000 x 500 screen the pixel (400, 100) becomes (0.4, 0.2).
  return v.x >= areaMin.x && v.x <= areaMax.x && v.y >= areaMin.y && v.y <= areaMax.y;
}

void TouchLookArea::OnEnable() {
  Input& input = app().Service<Input>();
  input.RegisterAxis(Input::LookHorizontalAxis, VirtualAxes::Kind::Delta);
  input.RegisterAxis(Input::LookVerticalAxis, VirtualAxes::Kind::Delta);
  downToken_ = input.fingerDown.Subscribe([this](const Finger& f) { Down(f); });
  moveToken_ = input.fingerMove.Subscribe([this](const Finger& f) { Move(f); });
  upToken_ = input.fingerUp.Subscribe([this](const Finger& f) { Up(f); });
}

void TouchLookArea::OnDisable() {
  Input& input = app().Service<Input>();
  input.fingerDown.Unsubscribe(downToken_);
  input.fingerMove.Unsubscribe(moveToken_);
  input.fingerUp.Unsubscribe(upToken_);
  // The lift will not be heard while disabled, and Down accepts no new finger as long as one is
  // set.
  finger_ = -1;
}

void TouchLookArea::Down(const Finger& finger) {
  if (finger_ >= 0 || finger.handledByUi || !Contains(finger.startScreenPosition)) return;
  finger_ = finger.index;
  last_ = finger.screenPosition;
}

void TouchLookArea::Move(const Finger& finger) {
  if (finger.index != finger_) return;
  // Measured from the previous event, not from the first touch: going from (500, 200) to (520,
  // 190) at sensitivity 0.15 adds 3 to the horizontal axis and -1.5 to the vertical one.
  Vector2 moved = finger.screenPosition - last_;
  last_ = finger.screenPosition;
  Input& input = app().Service<Input>();
  input.AddToAxis(Input::LookHorizontalAxis, moved.x * sensitivity);
  input.AddToAxis(Input::LookVerticalAxis, (invertY ? -moved.y : moved.y) * sensitivity);
}

void TouchLookArea::Up(const Finger& finger) {
  if (finger.index == finger_) finger_ = -1;
}

EGRESS_REGISTER_COMPONENT(TouchLookArea) {
  fields.Field("areaMin", &TouchLookArea::areaMin)
      .Field("areaMax", &TouchLookArea::areaMax)
      .Field("sensitivity", &TouchLookArea::sensitivity, 0, 100)
      .Field("invertY", &TouchLookArea::invertY);
}

}  // namespace egress::input
