#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace egress {
class App;
class GameObject;
}  // namespace egress

namespace egress::ui {

class Button;

// The outcome of a driver action: ok, or what stood in the way.
struct DriverResult {
  bool ok = true;
  std::string error;
  explicit operator bool() const { return ok; }
  static DriverResult Fail(std::string error) { return {false, std::move(error)}; }
};

struct VisibleText {
  std::string path;
  std::string text;  // as written, colour tags included
  bool operator==(const VisibleText&) const = default;
};

// Works a device's UI the way a player would, for tests and bots: objects are named by
// their path from the top of the scene ("Canvas/Menu/Play"). An action on an object that
// is missing, inactive, of the wrong kind or not interactable does nothing and says why.
// Handlers run at once, inside the device's scope, as if between two frames.
class UiDriver {
 public:
  explicit UiDriver(App& app) : app_(app) {}

  // Any object by path, active or not, in the active scene or among the objects that
  // survive scene loads.
  GameObject* FindObject(std::string_view path) const;

  DriverResult Click(std::string_view path);
  // Focuses the field and types at its end, as a keyboard does.
  DriverResult Type(std::string_view path, std::string_view text);
  // Ends the edit of a field (the Enter key): onEndEdit.
  DriverResult EndEdit(std::string_view path);
  // Replaces the field's text with what is typed, then ends the edit.
  DriverResult Enter(std::string_view path, std::string_view text);
  DriverResult SetSlider(std::string_view path, float value);
  DriverResult Choose(std::string_view path, int index);
  DriverResult Choose(std::string_view path, std::string_view optionText);

  // Texts on screen: enabled, on active objects, not transparent, not empty; in
  // hierarchy order.
  std::vector<VisibleText> VisibleTexts() const;
  // The text of the first visible Text at or below an object; "" when there is none.
  std::string TextAt(std::string_view path) const;
  // Paths of the buttons that a click would work now.
  std::vector<std::string> ClickableButtons() const;

 private:
  template <class T>
  T* Control(std::string_view path, const char* kind, DriverResult& result) const;
  // Runs an action on a control that can be worked, inside the device's scope.
  template <class T, class F>
  DriverResult Act(std::string_view path, const char* kind, F&& action);
  std::vector<GameObject*> Roots() const;

  App& app_;
};

}  // namespace egress::ui
