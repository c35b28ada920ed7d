#include "platform/ui/Button.h"

namespace egress::ui {

bool Button::Press() {
  if (!IsInteractable()) return false;
  auto keepAlive = shared_from_this();  // a handler may destroy the button's object
  onClick.Invoke();
  return true;
}

void Button::OnPointerClick(const PointerEventData&) {
  Press();
}

EGRESS_REGISTER_COMPONENT(Button) {
  SelectableFields(fields);
  fields.Custom("onClick", UiEventField(&Button::onClick));
}

}  // namespace egress::ui
