#pragma once

#include "platform/ui/Selectable.h"
#include "platform/ui/UiEvent.h"

namespace egress::ui {

// A control that raises onClick when it is clicked, as long as it is interactable, enabled
// and on an active object.
class Button : public Selectable {
 public:
  UiEvent<> onClick;

  // A click; false (and nothing raised) when the button cannot be worked.
  bool Press();

  void OnPointerClick(const PointerEventData& event) override;
};

}  // namespace egress::ui
