/*
 * Keeps the pressed and interactable state shared by the controls and derives the tint from it,
 * with disabled taking priority over pressed.
 */
#include "platform/ui/Selectable.h"

#include "platform/engine/GameObject.h"

namespace egress::ui {

void Selectable::set_interactable(bool value) {
  if (interactable_ == value) return;
  interactable_ = value;
  // The press is dropped for good: enabling the control again doesn't bring it back.
  if (!value) pressed_ = false;
  OnInteractableChanged();
}

bool Selectable::IsInteractable() const {
  return interactable_ && isActiveAndEnabled();
}

Color Selectable::CurrentTint() const {
  if (!IsInteractable()) return disabledColor;
  return pressed_ ? pressedColor : normalColor;
}

void Selectable::OnPointerDown(const PointerEventData&) {
  pressed_ = IsInteractable();
}

void Selectable::OnPointerUp(const PointerEventData&) {
  pressed_ = false;
}

void Selectable::Awake() {
  if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
}

void Selectable::OnDisable() {
  pressed_ = false;
}

}  // namespace egress::ui
