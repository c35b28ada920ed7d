#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Ref.h"
#include "platform/math/Color.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/PointerHandler.h"
#include "platform/ui/SetterField.h"

namespace egress::ui {

// The base of every UI control a player works: buttons, sliders, input fields and
// drop-down lists. A control works only while it is interactable, enabled and on an
// active object; otherwise clicks, drags and typing do nothing. The renderer tints the
// target graphic with CurrentTint().
class Selectable : public Component, public PointerHandler {
 public:
  Ref<Graphic> targetGraphic;  // taken from the object itself when the file names none
  Color normalColor = Color::White();
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

  bool interactable() const { return interactable_; }
  void set_interactable(bool value);
  // Interactable, enabled and on an object active in its hierarchy.
  bool IsInteractable() const;
  bool isPressed() const { return pressed_; }
  Color CurrentTint() const;

  void OnPointerDown(const PointerEventData& event) override;
  void OnPointerUp(const PointerEventData& event) override;

 protected:
  void Awake() override;
  void OnDisable() override;
  virtual void OnInteractableChanged() {}

 private:
  bool interactable_ = true;
  bool pressed_ = false;
};

// The scene-file fields every control has, for the registration of a control type.
template <class T>
void SelectableFields(FieldTable<T>& fields) {
  fields.template Field<Ref<Graphic>>("targetGraphic", &Selectable::targetGraphic)
      .template Field<Color>("normalColor", &Selectable::normalColor)
      .template Field<Color>("pressedColor", &Selectable::pressedColor)
      .template Field<Color>("disabledColor", &Selectable::disabledColor)
      .Custom("interactable", SetterField(&Selectable::set_interactable));
}

}  // namespace egress::ui
