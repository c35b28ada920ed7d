#pragma once

#include <string_view>
#include <vector>

#include "platform/engine/Ref.h"
#include "platform/math/Vector3.h"
#include "platform/ui/PointerHandler.h"

namespace egress {
class App;
class Component;
}  // namespace egress

namespace egress::ui {

class Canvas;
class Graphic;
class InputField;

// What became of a pointer that went down.
struct PointerResult {
  bool overUi = false;   // a graphic that takes pointers lies under it
  bool handled = false;  // a UI control took it (a world tap should not follow)
};

// The UI of one device (app.Service<UiSystem>()): the screen size the canvases scale to,
// the order in which canvases and graphics are drawn and hit, the routing of pointers to
// UI controls, and the one input field that has the keyboard focus. The window client,
// bots and tests feed it pointers and typed text; the input layer forwards touches here.
// Screen points are pixels from the lower left corner of the screen, y up.
class UiSystem {
 public:
  explicit UiSystem(App& app);
  UiSystem(const UiSystem&) = delete;
  UiSystem& operator=(const UiSystem&) = delete;

  Vector2 screenSize() const { return screenSize_; }
  void SetScreenSize(Vector2 pixels);

  // Active screen-space canvases that are no other canvas's children, in drawing order
  // (sorting order, then creation order).
  std::vector<Canvas*> ScreenCanvases() const;
  // The graphics of a canvas that take pointers, in drawing order (later on top).
  static std::vector<Graphic*> RaycastTargets(const Canvas& canvas);
  // The topmost graphic under a screen point that takes pointers, or null.
  Graphic* Raycast(Vector2 screenPoint) const;

  // Pointers. A press goes to the handler under it; moves and the release follow it.
  PointerResult PointerDown(int pointerId, Vector2 screenPoint);
  void PointerMove(int pointerId, Vector2 screenPoint);
  void PointerUp(int pointerId, Vector2 screenPoint);
  // The handler a pointer is pressing, or null.
  Component* PressedBy(int pointerId) const;

  // Keyboard focus: at most one input field has it.
  InputField* focused() const { return focused_.Get(); }
  // Typed text, deleting and the Enter key go to the focused field; false when none has it.
  bool TypeText(std::string_view utf8);
  bool Backspace();
  bool Submit();

  // Used by InputField.
  void SetFocused(InputField* field);

 private:
  struct Press {
    int pointerId;
    Ref<Component> target;
    Vector2 pressPosition;
    Vector2 lastPosition;
  };
  Press* FindPress(int pointerId);
  static PointerHandler* HandlerOf(Component* component);
  static Component* HandlerAbove(Graphic& graphic);

  App& app_;
  Vector2 screenSize_{1920, 1080};
  std::vector<Press> presses_;
  Ref<InputField> focused_;
};

}  // namespace egress::ui
