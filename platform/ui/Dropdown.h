#pragma once

#include <string>
#include <vector>

#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiEvent.h"

namespace egress::ui {

// A list of options of which one is chosen. value is the chosen option's index, always
// inside the list (0 for an empty list); choosing another raises onValueChanged with the
// new index and shows the option's text in captionText. A click opens or closes the list
// (the renderer draws the options while it is expanded).
class Dropdown : public Selectable {
 public:
  struct OptionData {
    std::string text;
    std::string image;  // a sprite's name, "" for none
    bool operator==(const OptionData&) const = default;
  };

  std::vector<OptionData> options;  // after editing it directly, call RefreshShownValue
  Ref<Text> captionText;
  UiEvent<int> onValueChanged;

  int value() const;
  void set_value(int index);
  void SetValueWithoutNotify(int index);
  void AddOptions(const std::vector<std::string>& texts);
  void ClearOptions();
  // captionText shows the chosen option.
  void RefreshShownValue();

  bool IsExpanded() const { return expanded_; }
  void Show();
  void Hide();

  void OnPointerClick(const PointerEventData& event) override;

 protected:
  void Awake() override;
  void OnDisable() override;

 private:
  int Limit(int index) const;
  int value_ = 0;
  bool expanded_ = false;
};

}  // namespace egress::ui
