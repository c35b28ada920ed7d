/*
 * Keeps a slider's raw number and limits it on reading, so the range may change after the value
 * was stored. Pointer positions become a fraction of the slider's length, then a value through
 * set_value, which is where the event is raised. Each store also moves the anchors of the fill and
 * the handle.
 */
#include "platform/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/SetterField.h"

namespace egress::ui {

namespace {

bool Reversed(Slider::Direction d) {
  return d == Slider::Direction::RightToLeft || d == Slider::Direction::TopToBottom;
}
bool Vertical(Slider::Direction d) {
  return d == Slider::Direction::BottomToTop || d == Slider::Direction::TopToBottom;
}

}  // namespace

float Slider::Limit(float v) const {
  // std::clamp needs ordered bounds, and minValue may be above maxValue. NaN would pass through
  // the clamp, so it becomes the lower bound.
  float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  if (std::isnan(v)) v = lo;
  v = std::clamp(v, lo, hi);
  return wholeNumbers ? std::round(v) : v;
}

float Slider::value() const {
  return Limit(value_);
}

void Slider::Store(float v) {
  value_ = v;
  UpdateVisuals();
}

void Slider::set_value(float v) {
  // Limited values are compared, so with wholeNumbers a move from 3 to 3.2 raises nothing.
  float before = value();
  Store(Limit(v));
  if (value() != before) onValueChanged.Invoke(value());
}

// Stores the number unlimited: a 5 loaded before maxValue becomes 10 reads as 1 at first and as 5
// afterwards.
void Slider::SetValueWithoutNotify(float v) {
  Store(v);
}

float Slider::normalizedValue() const {
  float range = maxValue - minValue;
  // A range with minValue above maxValue works too: from 10 to 0, a value of 4 gives -6 / -10 =
  // 0.6.
  return std::abs(range) < 1e-12f ? 0.0f : (value() - minValue) / range;
}

void Slider::set_normalizedValue(float t) {
  set_value(minValue + (maxValue - minValue) * std::clamp(t, 0.0f, 1.0f));
}

void Slider::UpdateVisuals() {
  float t = normalizedValue();
  // At t = 0.25 a reversed slider fills from 0.75 to 1 and has its handle at 0.75.
  float from = Reversed(direction) ? 1 - t : 0, to = Reversed(direction) ? 1 : t;
  float at = Reversed(direction) ? 1 - t : t;
  bool vertical = Vertical(direction);
  if (UiRect* fill = fillRect.Get()) {
    fill->anchorMin = vertical ? Vector2{0, from} : Vector2{from, 0};
    fill->anchorMax = vertical ? Vector2{1, to} : Vector2{to, 1};
  }
  if (UiRect* handle = handleRect.Get()) {
    handle->anchorMin = vertical ? Vector2{0, at} : Vector2{at, 0};
    handle->anchorMax = vertical ? Vector2{1, at} : Vector2{at, 1};
  }
}

void Slider::SetFromPointer(Vector2 screenPoint) {
  const UiRect* own = GetComponent<UiRect>();
  if (!own || !IsInteractable()) return;
  Rect r = own->ScreenRect();
  bool vertical = Vertical(direction);
  float length = vertical ? r.size.y : r.size.x;
  if (length <= 0) return;
  // With the left edge at 100 and a width of 200, x = 150 gives 0.25, or 0.75 from right to left.
  // Points beyond the ends are clamped by set_normalizedValue.
  float t = ((vertical ? screenPoint.y - r.min.y : screenPoint.x - r.min.x)) / length;
  set_normalizedValue(Reversed(direction) ? 1 - t : t);
}

void Slider::OnPointerDown(const PointerEventData& event) {
  Selectable::OnPointerDown(event);
  SetFromPointer(event.position);
}

void Slider::OnDrag(const PointerEventData& event) {
  SetFromPointer(event.position);
}

void Slider::Awake() {
  Selectable::Awake();
  // Assigning fields such as maxValue or direction doesn't move the anchors, so they are worked
  // out here.
  UpdateVisuals();
}

EGRESS_REGISTER_COMPONENT(Slider) {
  SelectableFields(fields);
  fields.Field("minValue", &Slider::minValue)
      .Field("maxValue", &Slider::maxValue)
      .Field("wholeNumbers", &Slider::wholeNumbers)
      .Field("direction", &Slider::direction)
      .Field("fillRect", &Slider::fillRect)
      .Field("handleRect", &Slider::handleRect)
      .Custom("value", SetterField(&Slider::SetValueWithoutNotify))
      .Custom("onValueChanged", UiEventField(&Slider::onValueChanged));
}

}  // namespace egress::ui
