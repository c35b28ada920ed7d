/*
 * Queues touches, key changes and axis deltas as they arrive and applies them in order at the
 * start of the next frame, from a PreUpdate hook. While the queue is being applied, keys and axis
 * deltas fed by handlers take effect at once, but touches still wait a frame. Each touch is passed
 * to the UI before the finger events are raised.
 */
#include "platform/input/Input.h"

#include <algorithm>

#include "platform/engine/App.h"
#include "platform/ui/UiSystem.h"

namespace egress::input {

Input::Input(App& app) : app_(app) {
  hook_ = app_.AddHook(FramePhase::PreUpdate, [this] { BeginFrame(); });
  pauseToken_ = app_.applicationPaused.Subscribe([this](bool paused) {
    // Queued like other input, so fingers and keys are let go in order with whatever was fed
    // before the pause.
    if (paused) queue_.push_back({Kind::LetGo, 0, {}, KeyCode::None});
  });
  focusToken_ = app_.applicationFocused.Subscribe([this](bool focused) {
    if (!focused) queue_.push_back({Kind::LetGo, 0, {}, KeyCode::None});
  });
}

Input::~Input() {
  app_.RemoveHook(hook_);
  app_.applicationPaused.Unsubscribe(pauseToken_);
  app_.applicationFocused.Unsubscribe(focusToken_);
}

float Input::GetAxis(std::string_view name) {
  if (auto value = axes_.Get(name)) return *value;
  WarnUnknownAxis(name);
  return 0;
}

void Input::SetAxis(std::string_view name, float value) {
  if (!axes_.Set(name, value)) WarnUnknownAxis(name);
}

void Input::WarnUnknownAxis(std::string_view name) {
  // insert reports whether the name was new, so each unknown axis is warned about once and not
  // every frame.
  if (warnedAxes_.insert(std::string(name)).second)
    app_.log().Warning("input: no virtual axis '" + std::string(name) + "' is registered");
}

void Input::AddToAxis(std::string_view name, float delta) {
  // Also what ends the queue's own path: Apply calls back into this method for a queued delta,
  // which would otherwise be queued again each frame.
  if (applying_) {
    if (!axes_.Add(name, delta)) WarnUnknownAxis(name);
    return;
  }
  queue_.push_back({Kind::AxisDelta, 0, {delta, 0}, KeyCode::None, std::string(name)});
}

void Input::FeedLook(Vector2 delta) {
  RegisterAxis(LookHorizontalAxis, VirtualAxes::Kind::Delta);
  RegisterAxis(LookVerticalAxis, VirtualAxes::Kind::Delta);
  AddToAxis(LookHorizontalAxis, delta.x);
  AddToAxis(LookVerticalAxis, delta.y);
}

void Input::TouchDown(int finger, Vector2 screenPoint) {
  queue_.push_back({Kind::Down, finger, screenPoint, KeyCode::None});
}

void Input::TouchMove(int finger, Vector2 screenPoint) {
  queue_.push_back({Kind::Move, finger, screenPoint, KeyCode::None});
}

void Input::TouchUp(int finger, Vector2 screenPoint) {
  queue_.push_back({Kind::Up, finger, screenPoint, KeyCode::None});
}

void Input::PressKey(KeyCode key) {
  if (applying_)
    keys_.Press(key);
  else
    queue_.push_back({Kind::Press, 0, {}, key});
}

void Input::ReleaseKey(KeyCode key) {
  if (applying_)
    keys_.Release(key);
  else
    queue_.push_back({Kind::Release, 0, {}, key});
}

void Input::BeginFrame() {
  keys_.BeginFrame();
  axes_.BeginFrame();
  std::vector<Fed> fed;
  fed.swap(queue_);  // what handlers feed now waits for the next frame
  applying_ = true;
  for (const Fed& f : fed)
    Apply(f);
  applying_ = false;
}

void Input::Apply(const Fed& fed) {
  switch (fed.kind) {
    case Kind::Down:
      Down(fed.finger, fed.point);
      break;
    case Kind::Move:
      Move(fed.finger, fed.point);
      break;
    case Kind::Up:
      Up(fed.finger, fed.point);
      break;
    case Kind::Press:
      keys_.Press(fed.key);
      break;
    case Kind::Release:
      keys_.Release(fed.key);
      break;
    case Kind::LetGo:
      LetGo();
      break;
    case Kind::AxisDelta:
      AddToAxis(fed.axis, fed.point.x);
      break;
  }
}

void Input::LetGo() {
  keys_.ReleaseAll();
  // Works on a copy because Up erases from fingers_.
  std::vector<Finger> held = fingers_;
  for (const Finger& f : held)
    Up(f.index, f.screenPosition, /*mayTap=*/false);
}

void Input::Down(int finger, Vector2 point) {
  auto held = std::find_if(fingers_.begin(), fingers_.end(),
                           [&](const Finger& f) { return f.index == finger; });
  if (held != fingers_.end()) Up(finger, held->screenPosition);  // its lift was lost
  Finger f;
  f.index = finger;
  f.startScreenPosition = f.screenPosition = point;
  f.startTime = app_.Time().realtime;
  // The UI is asked first, so handlers of fingerDown already see whether the touch began over it.
  ui::PointerResult ui = app_.Service<ui::UiSystem>().PointerDown(finger, point);
  f.startedOverUi = ui.overUi;
  f.handledByUi = ui.handled;
  fingers_.push_back(f);
  fingerDown.Raise(f);
}

void Input::Move(int finger, Vector2 point) {
  for (Finger& f : fingers_)
    if (f.index == finger) {
      f.screenPosition = point;
      app_.Service<ui::UiSystem>().PointerMove(finger, point);
      fingerMove.Raise(Finger(f));  // a copy: a handler may touch the list
      return;
    }
}

void Input::Up(int finger, Vector2 point, bool mayTap) {
  auto it = std::find_if(fingers_.begin(), fingers_.end(),
                         [&](const Finger& f) { return f.index == finger; });
  // A lift for a finger no longer held is ignored, such as the real one arriving after LetGo.
  if (it == fingers_.end()) return;
  Finger f = *it;
  f.screenPosition = point;
  // Erased before the UI and handlers run, so they find the finger gone; from here on only the
  // copy is used.
  fingers_.erase(it);
  app_.Service<ui::UiSystem>().PointerUp(finger, point);
  fingerUp.Raise(f);
  if (mayTap && IsTap(f, app_.Time().realtime)) fingerTap.Raise(f);
}

bool Input::IsTap(const Finger& f, double now) const {
  if (f.handledByUi && !tapsThroughUi) return false;
  // The small margin absorbs rounding in the time difference. Distance is measured from start to
  // end, so a finger that wanders and returns can still tap.
  return now - f.startTime <= tapSeconds + 1e-9 &&
         (f.screenPosition - f.startScreenPosition).Magnitude() <= tapDistance;
}

}  // namespace egress::input
