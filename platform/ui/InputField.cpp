/*
 * Holds the text of an input field and decides which typed characters enter it. Typing and
 * Backspace edit a copy and hand it to set_text; that and the silent setter meet in Change, which
 * cuts, stores, shows and then notifies. Focus is not stored here but in UiSystem, so it is looked
 * up there whenever it matters.
 */
#include "platform/ui/InputField.h"

#include "platform/engine/App.h"
#include "platform/ui/SetterField.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/Utf8.h"

namespace egress::ui {

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

void InputField::Change(std::string value, bool notify) {
  if (characterLimit > 0) value = std::string(utf8::Prefix(value, characterLimit));
  // Compared after the cut, so extra characters beyond the limit do not count as a change.
  bool changed = value != text_;
  text_ = std::move(value);
  // The display is updated before the event, so handlers find the text and the shown components in
  // agreement.
  Refresh();
  if (changed && notify) onValueChanged.Invoke(text_);
}

void InputField::set_text(std::string value) {
  Change(std::move(value), true);
}

void InputField::SetTextWithoutNotify(std::string value) {
  Change(std::move(value), false);
}

std::string InputField::DisplayText() const {
  if (contentType != ContentType::Password && contentType != ContentType::Pin) return text_;
  // One star for each character, not each byte, so the length shown matches what was typed.
  return std::string(utf8::Length(text_), '*');
}

void InputField::Refresh() {
  if (Text* shown = textComponent.Get()) shown->text = DisplayText();
  if (Graphic* hint = placeholder.Get()) hint->set_enabled(text_.empty());
}

bool InputField::isFocused() const {
  const UiSystem* ui = app().FindService<UiSystem>();
  return ui && ui->focused() == this;
}

bool InputField::ActivateInputField() {
  if (!IsInteractable()) return false;
  UiSystem& ui = app().Service<UiSystem>();
  if (ui.focused() == this) return true;
  // The other field ends its edit first, so its onEndEdit runs before this field has the focus.
  if (InputField* other = ui.focused()) other->DeactivateInputField();
  ui.SetFocused(this);
  return true;
}

void InputField::DeactivateInputField() {
  if (!isFocused()) return;
  // Focus is dropped before the event, so a handler that calls this again returns at the check
  // above and onEndEdit is not raised twice.
  app().Service<UiSystem>().SetFocused(nullptr);
  onEndEdit.Invoke(text_);
}

bool InputField::Editable() const {
  return isFocused() && IsInteractable() && !readOnly;
}

bool InputField::Accepts(std::string_view character, const std::string& before) const {
  // A character of several bytes leaves c at zero, which fails the digit and letter tests; the
  // ascii flag keeps it from being refused as a control character.
  char c = character.size() == 1 ? character[0] : '\0';
  bool ascii = character.size() == 1;
  if (c == '\n' || c == '\r') return multiLine && contentType == ContentType::Standard;
  if (ascii && static_cast<unsigned char>(c) < 0x20) return false;
  switch (contentType) {
    case ContentType::IntegerNumber:
      return IsDigit(c) || (c == '-' && before.empty());
    case ContentType::DecimalNumber:
      // before is the text typed so far, so "-1.5.2" becomes "-1.52": the second point is refused
      // and the rest goes on.
      return IsDigit(c) || (c == '-' && before.empty()) ||
             (c == '.' && before.find('.') == std::string::npos);
    case ContentType::Alphanumeric:
      return IsDigit(c) || IsAsciiLetter(c);
    case ContentType::Pin:
      return IsDigit(c);
    default:
      return true;
  }
}

bool InputField::TypeText(std::string_view utf8Text) {
  if (!Editable()) return false;
  std::string value = text_;
  size_t length = utf8::Length(value);
  for (std::string_view character : utf8::Characters(utf8Text)) {
    // A full field ends the loop, while a refused character is only skipped. With a limit of 3 on
    // an empty integer field, "1a234" gives "123".
    if (characterLimit > 0 && length >= static_cast<size_t>(characterLimit)) break;
    if (!Accepts(character, value)) continue;
    value += character;
    ++length;
  }
  // The whole input is stored in one go, so it raises onValueChanged at most once. The result is
  // true even if every character was refused.
  set_text(std::move(value));
  return true;
}

bool InputField::Backspace() {
  if (!Editable()) return false;
  std::string value = text_;
  utf8::PopBack(value);
  set_text(std::move(value));
  return true;
}

bool InputField::Submit() {
  if (!isFocused()) return false;
  DeactivateInputField();
  return true;
}

void InputField::OnPointerClick(const PointerEventData&) {
  ActivateInputField();
}

void InputField::Awake() {
  Selectable::Awake();
  Change(text_, false);  // the file may give the limit after the text
}

void InputField::OnDisable() {
  Selectable::OnDisable();
  // Clears the focus directly, as DeactivateInputField would raise onEndEdit.
  if (UiSystem* ui = app().FindService<UiSystem>(); ui && ui->focused() == this)
    ui->SetFocused(nullptr);
}

void InputField::OnInteractableChanged() {
  // Does nothing for a field without the focus, since DeactivateInputField checks that itself.
  if (!interactable()) DeactivateInputField();
}

// The text loads through the silent setter, so reading a scene raises no onValueChanged.
EGRESS_REGISTER_COMPONENT(InputField) {
  SelectableFields(fields);
  fields.Field("contentType", &InputField::contentType)
      .Field("characterLimit", &InputField::characterLimit, 0, 1000000)
      .Field("multiLine", &InputField::multiLine)
      .Field("readOnly", &InputField::readOnly)
      .Field("textComponent", &InputField::textComponent)
      .Field("placeholder", &InputField::placeholder)
      .Custom("text", SetterField(&InputField::SetTextWithoutNotify))
      .Custom("onValueChanged", UiEventField(&InputField::onValueChanged))
      .Custom("onEndEdit", UiEventField(&InputField::onEndEdit));
}

}  // namespace egress::ui
