/*
 * Keeps a dropdown's chosen index, caption and open state in step with its options. The stored
 * index may lie outside the list, so readers go through value(), which limits it. Changes to the
 * index or the list end in RefreshShownValue, and only set_value raises the event.
 */
#include "platform/ui/Dropdown.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/ui/SetterField.h"

namespace egress::ui {

int Dropdown::Limit(int index) const {
  if (options.empty()) return 0;
  return std::clamp(index, 0, static_cast<int>(options.size()) - 1);
}

int Dropdown::value() const {
  return Limit(value_);
}

void Dropdown::set_value(int index) {
  // Compares limited values, so asking for index 9 in a list of three that already shows 2 raises
  // nothing.
  int before = value();
  value_ = Limit(index);
  RefreshShownValue();
  if (value() != before) onValueChanged.Invoke(value());
}

void Dropdown::SetValueWithoutNotify(int index) {
  // The index is stored as given because a scene file may set it before the options. A stored 2
  // reads as 0 while the list is empty and as 2 once it has three entries.
  value_ = index;
  RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
  for (const auto& t : texts)
    options.push_back({t, ""});
  RefreshShownValue();
}

void Dropdown::ClearOptions() {
  options.clear();
  value_ = 0;
  RefreshShownValue();
}

void Dropdown::RefreshShownValue() {
  // value() is 0 for an empty list too, so the list must be tested before it is indexed.
  if (Text* caption = captionText.Get())
    caption->text = options.empty() ? std::string() : options[value()].text;
}

void Dropdown::Show() {
  if (IsInteractable()) expanded_ = true;
}

void Dropdown::Hide() {
  expanded_ = false;
}

void Dropdown::OnPointerClick(const PointerEventData&) {
  if (expanded_)
    Hide();
  else
    Show();
}

void Dropdown::Awake() {
  Selectable::Awake();
  RefreshShownValue();
}

void Dropdown::OnDisable() {
  Selectable::OnDisable();
  expanded_ = false;
}

namespace {

// An option is its text, or {"text": ..., "image": ...}.
bool LoadOptions(Dropdown& dropdown, const Json& j, LoadContext& c) {
  dropdown.options.clear();
  return fields::DecodeList(j, c, [&](const Json& e) {
    Dropdown::OptionData option;
    if (e.is_object()) {
      for (const auto& [key, v] : e.items()) {
        if (key != "text" && key != "image") {
          c.Problem("an option has \"text\" and \"image\", not \"" + key + "\"");
          return false;
        }
        if (!fields::Decode(v, key == "text" ? option.text : option.image, c)) return false;
      }
    } else if (!fields::Decode(e, option.text, c)) {
      return false;
    }
    // An option is added only after all its parts have decoded.
    dropdown.options.push_back(std::move(option));
    return true;
  });
}

}  // namespace

EGRESS_REGISTER_COMPONENT(Dropdown) {
  SelectableFields(fields);
  fields.Field("captionText", &Dropdown::captionText)
      .Custom("options", LoadOptions)
      .Custom("value", SetterField(&Dropdown::SetValueWithoutNotify))
      .Custom("onValueChanged", UiEventField(&Dropdown::onValueChanged));
}

}  // namespace egress::ui
