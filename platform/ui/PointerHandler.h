#pragma once

#include "platform/math/Vector3.h"

namespace egress::ui {

// One pointer (a finger or the mouse) as the UI sees it, in screen pixels.
struct PointerEventData {
  int pointerId = 0;
  Vector2 position;       // where the pointer is now
  Vector2 pressPosition;  // where it went down
  Vector2 delta;          // moved since the last event of this pointer
};

// What a UI component does with a pointer that goes down over it. The UI system hands
// the press to the nearest handler at or above the topmost graphic under the pointer;
// that handler then gets every drag of the pointer and its release, and a click when
// the pointer is released over it again. A component that is a handler takes the press
// even when it does nothing with it (a button that is not interactable still blocks).
class PointerHandler {
 public:
  virtual ~PointerHandler() = default;
  virtual void OnPointerDown(const PointerEventData& /*event*/) {}
  virtual void OnDrag(const PointerEventData& /*event*/) {}
  virtual void OnPointerUp(const PointerEventData& /*event*/) {}
  virtual void OnPointerClick(const PointerEventData& /*event*/) {}
};

}  // namespace egress::ui
