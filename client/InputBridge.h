#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "client/UiRenderer.h"
#include "platform/input/KeyCode.h"
#include "platform/math/Vector3.h"

union SDL_Event;

namespace egress {
class App;
}

namespace egress::client {

class Window;

// Turns the window's mouse, touch and keyboard into the device's input, the way the game
// expects a phone's touch screen and a desktop player expects keys:
// - fingers are fingers; the mouse is one more finger (taps, the floating stick, the
//   touch-look area, the HUD buttons), unless the pointer is captured;
// - a click into the world while the player has an avatar captures the pointer: mouse
//   motion then turns the view ("Mouse X", "Mouse Y"), and a left click or E taps the
//   centre of the screen;
// - WASD and the arrows push "Horizontal" and "Vertical", Shift holds the sprint key, the
//   letters hold their virtual keys (M T P L G X for the touch keys), Esc frees the pointer
//   and, in a level, opens or closes the pause menu (the game has only its HUD button);
// - typing goes to the focused input field or the open on-screen keyboard;
// - losing the focus frees the pointer and tells the device, which lets go of everything.
class InputBridge {
 public:
  static constexpr int MouseFinger = 10;        // fingers of the touch screen come first
  static constexpr float LookPerPixel = 0.15f;  // look units per pixel, as a thumb turns

  InputBridge(App& app, Window* window);

  // The frame's output size and what a window point is in pixels.
  void SetScreen(Vector2 pixels, float pixelsPerPoint);
  // Option rows of open drop-down lists, as drawn last frame.
  void SetDropdownRows(const std::vector<DropdownRow>& rows) { rows_ = rows; }
  // Whether the player is in a level with an avatar (the pointer may be captured).
  void SetInWorld(bool inWorld);

  void Handle(const SDL_Event& event);
  // Before the device's frame: the look axes of the motion since the last frame and the
  // movement axes of the held keys.
  void BeginFrame();
  bool quitRequested() const { return quit_; }
  // What Esc does in a level besides pressing Escape: the front end presses the pause
  // menu's buttons.
  void SetPauseKey(std::function<void()> pauseKey) { pauseKey_ = std::move(pauseKey); }

  // What a script (or a test) does with the same hands. Screen points in pixels, y up.
  void PressAt(Vector2 point);
  void ReleaseAt(Vector2 point);
  void TapCentre();
  void KeyDown(input::KeyCode key);
  void KeyUp(input::KeyCode key);
  void Look(Vector2 pixels) { look_ = look_ + pixels; }

 private:
  Vector2 FromWindow(float x, float y) const;
  void Mouse(const SDL_Event& e);
  void Finger(const SDL_Event& e);
  void Key(const SDL_Event& e, bool down);
  void Focus(bool focused);
  bool PressDropdownRow(Vector2 point);
  int FingerIndex(int64_t id, bool create);

  App& app_;
  Window* window_;
  Vector2 screen_{1280, 720};
  float pixelsPerPoint_ = 1;
  bool inWorld_ = false;
  bool quit_ = false;
  bool mouseDown_ = false;
  Vector2 look_;
  std::set<input::KeyCode> held_;
  bool movedByKeys_ = false;
  std::map<int64_t, int> fingers_;
  std::vector<DropdownRow> rows_;
  std::function<void()> pauseKey_;
};

}  // namespace egress::client
