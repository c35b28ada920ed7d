#pragma once

#include <string>
#include <string_view>

#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiEvent.h"

namespace egress::ui {

// A line (or lines) of text the player types into. Typing reaches a field only while it
// has the keyboard focus (UiSystem keeps one focused field per device) and is
// interactable; characters are added at the end, those the content type refuses and
// those past characterLimit are dropped. Every change raises onValueChanged with the new
// text; losing the focus (Enter, a press elsewhere, DeactivateInputField, becoming
// non-interactable) raises onEndEdit with the text. Deactivating the object drops the
// focus without onEndEdit. The text component shows the text (starred for passwords and
// pins); the placeholder shows while the text is empty.
class InputField : public Selectable {
 public:
  enum class ContentType { Standard, IntegerNumber, DecimalNumber, Alphanumeric, Password, Pin };

  ContentType contentType = ContentType::Standard;
  int characterLimit = 0;  // characters; 0 is no limit
  bool multiLine = false;  // line breaks can be typed
  bool readOnly = false;   // takes the focus, refuses typing
  Ref<Text> textComponent;
  Ref<Graphic> placeholder;
  UiEvent<std::string> onValueChanged;
  UiEvent<std::string> onEndEdit;

  const std::string& text() const { return text_; }
  // From code: cut to the character limit; raises onValueChanged when it changes.
  void set_text(std::string value);
  void SetTextWithoutNotify(std::string value);
  // What the text component shows.
  std::string DisplayText() const;

  bool isFocused() const;
  // Takes the focus from any other field; false when the field cannot be worked.
  bool ActivateInputField();
  void DeactivateInputField();
  // As typed on a keyboard; false when the field does not take typing now.
  bool TypeText(std::string_view utf8);
  bool Backspace();
  // The Enter key: ends the edit.
  bool Submit();

  void OnPointerClick(const PointerEventData& event) override;

 protected:
  void Awake() override;
  void OnDisable() override;
  void OnInteractableChanged() override;

 private:
  bool Editable() const;
  bool Accepts(std::string_view character, const std::string& before) const;
  void Change(std::string value, bool notify);
  void Refresh();

  std::string text_;
};

}  // namespace egress::ui

template <>
struct egress::EnumNames<egress::ui::InputField::ContentType> {
  using T = egress::ui::InputField::ContentType;
  static constexpr std::pair<std::string_view, T> items[] = {
      {"Standard", T::Standard},           {"IntegerNumber", T::IntegerNumber},
      {"DecimalNumber", T::DecimalNumber}, {"Alphanumeric", T::Alphanumeric},
      {"Password", T::Password},           {"Pin", T::Pin}};
};
