/*
 * Translates SDL events into the app's touches, key presses, text, look and movement axes. Handle
 * sorts the events: the left mouse button acts as a touch, or as a tap at the screen's centre
 * while the pointer is captured, and keys go either to text entry or to the set of held keys.
 * BeginFrame then passes on the look gathered so far and derives the axes from the held keys.
 * SetScreen has to supply the size and scale before positions mean anything.
 */
#include "client/InputBridge.h"

#include <SDL.h>

#include <optional>

#include "client/Window.h"
#include "platform/engine/App.h"
#include "platform/input/Input.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/ScreenKeyboard.h"
#include "platform/ui/UiSystem.h"

namespace egress::client {

namespace {

using input::KeyCode;

constexpr const char* HorizontalAxis = "Horizontal";
constexpr const char* VerticalAxis = "Vertical";

// Scancodes name physical positions, so W, A, S and D keep their places on any keyboard layout.
// The range arithmetic relies on KeyCode listing its letters and the digits 1 to 9 in order; SDL
// puts 0 after 9, so it is handled by itself.
std::optional<KeyCode> KeyOf(SDL_Scancode s) {
  if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z)
    return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (s - SDL_SCANCODE_A));
  if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9)
    return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha1) + (s - SDL_SCANCODE_1));
  switch (s) {
    case SDL_SCANCODE_0:
      return KeyCode::Alpha0;
    case SDL_SCANCODE_SPACE:
      return KeyCode::Space;
    case SDL_SCANCODE_RETURN:
      return KeyCode::Return;
    case SDL_SCANCODE_ESCAPE:
      return KeyCode::Escape;
    case SDL_SCANCODE_BACKSPACE:
      return KeyCode::Backspace;
    case SDL_SCANCODE_TAB:
      return KeyCode::Tab;
    case SDL_SCANCODE_LSHIFT:
      return KeyCode::LeftShift;
    case SDL_SCANCODE_RSHIFT:
      return KeyCode::RightShift;
    case SDL_SCANCODE_LCTRL:
      return KeyCode::LeftControl;
    case SDL_SCANCODE_RCTRL:
      return KeyCode::RightControl;
    case SDL_SCANCODE_LALT:
      return KeyCode::LeftAlt;
    case SDL_SCANCODE_RALT:
      return KeyCode::RightAlt;
    case SDL_SCANCODE_UP:
      return KeyCode::UpArrow;
    case SDL_SCANCODE_DOWN:
      return KeyCode::DownArrow;
    case SDL_SCANCODE_LEFT:
      return KeyCode::LeftArrow;
    case SDL_SCANCODE_RIGHT:
      return KeyCode::RightArrow;
    default:
      return std::nullopt;
  }
}

// True while key presses belong to text entry: the on-screen keyboard is showing or something in
// the UI has focus.
bool Typing(App& app) {
  auto* keyboard = app.FindService<ui::ScreenKeyboard>();
  return (keyboard && keyboard->visible()) || app.Service<ui::UiSystem>().focused();
}

}  // namespace

InputBridge::InputBridge(App& app, Window* window) : app_(app), window_(window) {
  auto& in = app_.Service<input::Input>();
  for (const char* axis : {HorizontalAxis, VerticalAxis})
    in.RegisterAxis(axis);
}

void InputBridge::SetScreen(Vector2 pixels, float pixelsPerPoint) {
  screen_ = pixels;
  pixelsPerPoint_ = pixelsPerPoint;
}

void InputBridge::SetInWorld(bool inWorld) {
  inWorld_ = inWorld;
  // Only leaving the world touches the capture; entering it leaves the pointer free until a click
  // takes it.
  if (!inWorld && window_) window_->CapturePointer(false);
}

// Goes from window points with y down to pixels with y up: at 2 pixels per point on a screen 1200
// high, y = 100 becomes 1200 - 200 = 1000.
Vector2 InputBridge::FromWindow(float x, float y) const {
  return {x * pixelsPerPoint_, screen_.y - y * pixelsPerPoint_};
}

void InputBridge::Handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      quit_ = true;
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION:
      Mouse(e);
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION:
      Finger(e);
      break;
    case SDL_KEYDOWN:
      // Auto-repeat is dropped for text entry as well, so holding Backspace deletes once per
      // press.
      if (!e.key.repeat) Key(e, true);
      break;
    case SDL_KEYUP:
      Key(e, false);
      break;
    case SDL_TEXTINPUT:
      // A visible on-screen keyboard takes the text ahead of the UI's focused element.
      if (auto* keyboard = app_.FindService<ui::ScreenKeyboard>(); keyboard && keyboard->visible())
        keyboard->Type(e.text.text);
      else
        app_.Service<ui::UiSystem>().TypeText(e.text.text);
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) Focus(false);
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) Focus(true);
      break;
    case SDL_APP_WILLENTERBACKGROUND:
      app_.SetPaused(true);
      break;
    case SDL_APP_DIDENTERFOREGROUND:
      app_.SetPaused(false);
      break;
    default:
      break;
  }
}

void InputBridge::Focus(bool focused) {
  if (!focused && window_) window_->CapturePointer(false);
  if (!focused) mouseDown_ = false;
  app_.SetFocused(focused);
}

bool InputBridge::PressDropdownRow(Vector2 point) {
  for (const DropdownRow& row : rows_) {
    ui::Dropdown* d = row.dropdown.Get();
    // A row can outlast its list, so one whose dropdown is gone or already folded is passed over.
    if (!d || !d->IsExpanded() || !row.rect.Contains(point)) continue;
    App::Scope scope(app_);
    d->set_value(row.index);
    d->Hide();
    return true;
  }
  return false;
}

void InputBridge::PressAt(Vector2 point) {
  // A press taken by a dropdown row leaves mouseDown_ false, so ReleaseAt ignores the matching
  // release and sends no touch-up without a touch-down.
  if (PressDropdownRow(point)) return;
  mouseDown_ = true;
  app_.Service<input::Input>().TouchDown(MouseFinger, point);
}

void InputBridge::ReleaseAt(Vector2 point) {
  if (!mouseDown_) return;
  mouseDown_ = false;
  app_.Service<input::Input>().TouchUp(MouseFinger, point);
}

void InputBridge::TapCentre() {
  const Vector2 centre = screen_ * 0.5f;
  auto& in = app_.Service<input::Input>();
  // The separate finger number keeps this tap apart from a mouse touch that may still be down.
  // Both halves are sent at once, so no release has to follow.
  in.TouchDown(MouseFinger + 1, centre);
  in.TouchUp(MouseFinger + 1, centre);
}

void InputBridge::Mouse(const SDL_Event& e) {
  const bool captured = window_ && window_->PointerCaptured();
  // Motion is look while the pointer is captured, a drag while the button is down, and otherwise
  // ignored. The look's y is negated because SDL counts it downwards.
  if (e.type == SDL_MOUSEMOTION) {
    if (captured)
      Look({static_cast<float>(e.motion.xrel) * pixelsPerPoint_,
            -static_cast<float>(e.motion.yrel) * pixelsPerPoint_});
    else if (mouseDown_)
      app_.Service<input::Input>().TouchMove(
          MouseFinger, FromWindow(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
    return;
  }
  if (e.button.button != SDL_BUTTON_LEFT) return;
  const Vector2 at = FromWindow(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
  // A captured pointer has no useful position, so the click goes to the centre; the release needs
  // nothing, as TapCentre has already sent it.
  if (captured) {
    if (e.type == SDL_MOUSEBUTTONDOWN) TapCentre();
    return;
  }
  // Releases are settled before the capture test below, so a drag that starts on the UI and ends
  // over the world does not grab the pointer.
  if (e.type == SDL_MOUSEBUTTONUP) {
    ReleaseAt(at);
    return;
  }
  // A click into the world (not on the UI) takes the pointer for looking around.
  if (inWorld_ && window_ && !app_.Service<ui::UiSystem>().Raycast(at)) {
    // The click that captures the pointer is used up here and does not reach the app as a touch.
    window_->CapturePointer(true);
    return;
  }
  PressAt(at);
}

// Gives each SDL finger the smallest free index and keeps it until the finger lifts. With 0 and 1
// down, lifting the first frees 0 for the next finger. An unknown finger gives -1 unless create is
// set.
int InputBridge::FingerIndex(int64_t id, bool create) {
  auto it = fingers_.find(id);
  if (it != fingers_.end()) return it->second;
  if (!create) return -1;
  int index = 0;
  for (bool taken = true; taken; ++index) {
    taken = false;
    for (const auto& [other, i] : fingers_)
      taken = taken || i == index;
    if (!taken) break;
  }
  fingers_[id] = index;
  return index;
}

void InputBridge::Finger(const SDL_Event& e) {
  // SDL reports fingers as fractions of the window with y down: 0.25 on a screen 800 high becomes
  // y = 600.
  const Vector2 at{e.tfinger.x * screen_.x, (1 - e.tfinger.y) * screen_.y};
  auto& in = app_.Service<input::Input>();
  // Only a touch-down creates an entry, so a move or lift of an unknown finger is dropped.
  const int index = FingerIndex(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
  if (index < 0) return;
  if (e.type == SDL_FINGERDOWN) {
    if (!PressDropdownRow(at)) in.TouchDown(index, at);
  } else if (e.type == SDL_FINGERMOTION) {
    in.TouchMove(index, at);
  } else {
    in.TouchUp(index, at);
    fingers_.erase(e.tfinger.fingerId);
  }
}

void InputBridge::Key(const SDL_Event& e, bool down) {
  const SDL_Scancode s = e.key.keysym.scancode;
  // Only presses are diverted to text. Releases still reach KeyUp, so a key already held when
  // typing began does not stay stuck.
  if (down && Typing(app_)) {
    auto* keyboard = app_.FindService<ui::ScreenKeyboard>();
    const bool open = keyboard && keyboard->visible();
    auto& uiSystem = app_.Service<ui::UiSystem>();
    if (s == SDL_SCANCODE_BACKSPACE) (open ? keyboard->Backspace() : uiSystem.Backspace());
    if (s == SDL_SCANCODE_RETURN || s == SDL_SCANCODE_KP_ENTER)
      (open ? keyboard->Submit() : uiSystem.Submit());
    if (s == SDL_SCANCODE_ESCAPE && open) keyboard->Cancel();
    return;  // the letters went in as text
  }
  const std::optional<KeyCode> key = KeyOf(s);
  if (!key) return;
  if (down) {
    if (*key == KeyCode::Escape && window_) window_->CapturePointer(false);
    // E does what a click does under a captured pointer, and is then also passed on as a key.
    if (*key == KeyCode::E && inWorld_) TapCentre();
    KeyDown(*key);
  } else {
    KeyUp(*key);
  }
}

void InputBridge::KeyDown(KeyCode key) {
  // A second press without a release between is ignored, so the app sees one press per hold.
  if (!held_.insert(key).second) return;
  app_.Service<input::Input>().PressKey(key);
  if (key == KeyCode::Escape && inWorld_ && pauseKey_) pauseKey_();
}

void InputBridge::KeyUp(KeyCode key) {
  // A key whose press went to text entry was never added to held_, so its release is dropped here.
  if (held_.erase(key) == 0) return;
  app_.Service<input::Input>().ReleaseKey(key);
}

void InputBridge::BeginFrame() {
  auto& in = app_.Service<input::Input>();
  if (look_.x != 0 || look_.y != 0) in.FeedLook(look_ * LookPerPixel);
  // Cleared after being fed, so each movement counts in one frame only.
  look_ = {};
  // Letter and arrow count as one key, and opposite directions cancel: A with D gives h = 0.
  auto held = [&](KeyCode a, KeyCode b) { return held_.count(a) || held_.count(b); };
  const float h = (held(KeyCode::D, KeyCode::RightArrow) ? 1.0f : 0.0f) -
                  (held(KeyCode::A, KeyCode::LeftArrow) ? 1.0f : 0.0f);
  const float v = (held(KeyCode::W, KeyCode::UpArrow) ? 1.0f : 0.0f) -
                  (held(KeyCode::S, KeyCode::DownArrow) ? 1.0f : 0.0f);
  // The keys own the movement axes while they push them, and hand them back at rest
  // (the on-screen stick writes them too).
  if (h != 0 || v != 0 || movedByKeys_) {
    in.SetAxis(HorizontalAxis, h);
    in.SetAxis(VerticalAxis, v);
  }
  // Remembering the last state buys one extra write: on the first frame after W is let go, v is 0
  // but the flag is still true, so the axes are set to 0 once and then left alone.
  movedByKeys_ = h != 0 || v != 0;
}

}  // namespace egress::client
