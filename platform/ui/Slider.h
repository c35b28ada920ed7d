#pragma once

#include "platform/ui/Selectable.h"
#include "platform/ui/UiEvent.h"
#include "platform/ui/UiRect.h"

namespace egress::ui {

// A value between minValue and maxValue, set by dragging along the slider or from code.
// onValueChanged is raised with the new value whenever it changes (not when it is set to
// what it already is). The value always reads inside the range, rounded with
// wholeNumbers, whatever order the file set the fields in. The fill and the handle
// rectangles follow the value through their anchors, so a renderer only draws rectangles.
class Slider : public Selectable {
 public:
  enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

  float minValue = 0;
  float maxValue = 1;
  bool wholeNumbers = false;
  Direction direction = Direction::LeftToRight;
  Ref<UiRect> fillRect;
  Ref<UiRect> handleRect;
  UiEvent<float> onValueChanged;

  float value() const;
  void set_value(float v);
  void SetValueWithoutNotify(float v);
  // The value as a fraction of the range, 0..1 (0 for an empty range).
  float normalizedValue() const;
  void set_normalizedValue(float t);

  void OnPointerDown(const PointerEventData& event) override;
  void OnDrag(const PointerEventData& event) override;

 protected:
  void Awake() override;

 private:
  float Limit(float v) const;
  void Store(float v);
  void UpdateVisuals();
  void SetFromPointer(Vector2 screenPoint);

  float value_ = 0;
};

}  // namespace egress::ui

template <>
struct egress::EnumNames<egress::ui::Slider::Direction> {
  using T = egress::ui::Slider::Direction;
  static constexpr std::pair<std::string_view, T> items[] = {{"LeftToRight", T::LeftToRight},
                                                             {"RightToLeft", T::RightToLeft},
                                                             {"BottomToTop", T::BottomToTop},
                                                             {"TopToBottom", T::TopToBottom}};
};
