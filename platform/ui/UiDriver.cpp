/*
 * Finds an object by path, checks that it carries a usable control of the wanted kind, and then
 * calls that control's own methods directly, with no pointer events involved. The actions share
 * this route through Act and Control, and each lambda adds only what is special to its control.
 * The queries walk the same roots but report what they find without changing the UI.
 */
#include "platform/ui/UiDriver.h"

#include <functional>

#include "platform/engine/App.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

namespace egress::ui {

namespace {

// An inactive or destroyed object ends the walk for its whole subtree. Parents are visited before
// their children, which gives the lists their hierarchy order.
void Walk(GameObject& object, const std::function<void(GameObject&)>& visit) {
  if (!object.activeInHierarchy() || object.IsDestroyed()) return;
  visit(object);
  for (GameObject* child : object.children())
    Walk(*child, visit);
}

const Text* FirstVisibleText(GameObject& object) {
  if (!object.activeInHierarchy()) return nullptr;
  for (const Text* t : object.GetComponentsInChildren<Text>())
    if (t->IsVisible() && !t->text.empty()) return t;
  return nullptr;
}

DriverResult FieldFailure(std::string_view path, const char* what) {
  return DriverResult::Fail("InputField '" + std::string(path) + "' " + what);
}

}  // namespace

// The active scene comes first, so its object wins when a persistent one has the same path.
std::vector<GameObject*> UiDriver::Roots() const {
  std::vector<GameObject*> roots = app_.RootObjects(app_.scenes().GetActiveScene().handle);
  for (GameObject* o : app_.RootObjects(SceneManager::PersistentHandle))
    roots.push_back(o);
  return roots;
}

// "Canvas/Menu/Play" looks for a root named "Canvas" and then for "Menu/Play" below it. Several
// roots may share a name: when one lacks the rest of the path, the search goes on to the next.
GameObject* UiDriver::FindObject(std::string_view path) const {
  size_t slash = path.find('/');
  std::string_view top = path.substr(0, slash);
  for (GameObject* root : Roots()) {
    if (root->IsDestroyed() || root->name() != top) continue;
    if (slash == std::string_view::npos) return root;
    if (Transform* t = root->transform().Find(path.substr(slash + 1))) return &t->gameObject();
  }
  return nullptr;
}

// Checks from the general to the specific, so the error names the first obstacle. result is
// written only on failure; on success the caller's value stays as it was.
template <class T>
T* UiDriver::Control(std::string_view path, const char* kind, DriverResult& result) const {
  std::string name(path);
  GameObject* object = FindObject(path);
  if (object == nullptr) {
    result = DriverResult::Fail("no object '" + name + "'");
    return nullptr;
  }
  if (!object->activeInHierarchy()) {
    result = DriverResult::Fail("object '" + name + "' is inactive");
    return nullptr;
  }
  T* control = object->GetComponent<T>();
  if (control == nullptr) {
    result = DriverResult::Fail("object '" + name + "' has no " + kind);
    return nullptr;
  }
  if (!control->IsInteractable()) {
    result = DriverResult::Fail(std::string(kind) + " '" + name + "' is not interactable");
    return nullptr;
  }
  return control;
}

// The scope is entered before the lookup and held until the action returns, so handlers that the
// action triggers run inside it as well.
template <class T, class F>
DriverResult UiDriver::Act(std::string_view path, const char* kind, F&& action) {
  App::Scope scope(app_);
  DriverResult result;
  if (T* control = Control<T>(path, kind, result)) result = action(*control);
  return result;
}

DriverResult UiDriver::Click(std::string_view path) {
  return Act<Button>(path, "Button", [](Button& button) {
    button.Press();
    return DriverResult{};
  });
}

DriverResult UiDriver::Type(std::string_view path, std::string_view text) {
  return Act<InputField>(path, "InputField", [&](InputField& field) {
    // Focus comes before typing, and the field keeps it afterwards, so further Type calls can
    // follow until EndEdit.
    field.ActivateInputField();
    return field.TypeText(text) ? DriverResult{} : FieldFailure(path, "is read-only");
  });
}

DriverResult UiDriver::EndEdit(std::string_view path) {
  return Act<InputField>(path, "InputField", [&](InputField& field) {
    return field.Submit() ? DriverResult{} : FieldFailure(path, "has no focus");
  });
}

DriverResult UiDriver::Enter(std::string_view path, std::string_view text) {
  return Act<InputField>(path, "InputField", [&](InputField& field) {
    // Checked before anything is touched, so a read-only field is neither focused nor emptied.
    if (field.readOnly) return FieldFailure(path, "is read-only");
    field.ActivateInputField();
    // TypeText adds to what is there, so the old content is cleared first.
    field.set_text("");
    field.TypeText(text);
    field.Submit();
    return DriverResult{};
  });
}

DriverResult UiDriver::SetSlider(std::string_view path, float value) {
  return Act<Slider>(path, "Slider", [&](Slider& slider) {
    slider.set_value(value);
    return DriverResult{};
  });
}

DriverResult UiDriver::Choose(std::string_view path, int index) {
  return Act<Dropdown>(path, "Dropdown", [&](Dropdown& dropdown) {
    int count = static_cast<int>(dropdown.options.size());
    // Refused before the list is shown, so a bad index leaves the dropdown untouched. With 3
    // options, 0 to 2 are accepted.
    if (index < 0 || index >= count)
      return DriverResult::Fail("Dropdown '" + std::string(path) + "' has no option " +
                                std::to_string(index) + " (it has " + std::to_string(count) + ")");
    dropdown.Show();
    dropdown.set_value(index);
    dropdown.Hide();
    return DriverResult{};
  });
}

// Only looks up the index here and leaves the choosing to the overload above. With options "Low"
// and "High", "High" gives 1; of equal texts the first wins. If the control can't be used, the
// lambda doesn't run and its failure is returned.
DriverResult UiDriver::Choose(std::string_view path, std::string_view optionText) {
  int index = -1;
  DriverResult result = Act<Dropdown>(path, "Dropdown", [&](Dropdown& dropdown) {
    for (size_t i = 0; i < dropdown.options.size() && index < 0; ++i)
      if (dropdown.options[i].text == optionText) index = static_cast<int>(i);
    if (index >= 0) return DriverResult{};
    return DriverResult::Fail("Dropdown '" + std::string(path) + "' has no option '" +
                              std::string(optionText) + "'");
  });
  return result ? Choose(path, index) : result;
}

std::vector<VisibleText> UiDriver::VisibleTexts() const {
  std::vector<VisibleText> out;
  for (GameObject* root : Roots())
    Walk(*root, [&](GameObject& o) {
      // Only the object's own components are read, because Walk visits the children itself;
      // including them here would list their texts twice.
      for (const Text* t : o.GetComponents<Text>())
        if (t->IsVisible() && !t->text.empty()) out.push_back({o.Path(), t->text});
    });
  return out;
}

// FindObject also returns inactive objects; FirstVisibleText gives null for those, so they read as
// "".
std::string UiDriver::TextAt(std::string_view path) const {
  GameObject* object = FindObject(path);
  const Text* text = object ? FirstVisibleText(*object) : nullptr;
  return text ? text->text : std::string();
}

std::vector<std::string> UiDriver::ClickableButtons() const {
  std::vector<std::string> out;
  for (GameObject* root : Roots())
    Walk(*root, [&](GameObject& o) {
      for (const Button* b : o.GetComponents<Button>())
        if (b->IsInteractable()) out.push_back(o.Path());
    });
  return out;
}

}  // namespace egress::ui
