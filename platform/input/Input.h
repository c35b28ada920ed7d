#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Event.h"
#include "platform/input/KeyCode.h"
#include "platform/input/VirtualAxes.h"
#include "platform/input/VirtualKeys.h"
#include "platform/math/Vector3.h"

namespace egress {
class App;
}

namespace egress::input {

// A finger on the screen. Screen points are pixels from the lower left corner, y up.
struct Finger {
  int index = 0;                // the finger's number, as the device reports it
  Vector2 startScreenPosition;  // where it first touched
  Vector2 screenPosition;       // where it is now (where it lifted, once up)
  double startTime = 0;         // the device's real time when it went down
  bool startedOverUi = false;   // it went down over a UI graphic that takes pointers
  bool handledByUi = false;     // a UI control took it (a button, the joystick)
};

// The input of one device (app.Service<Input>()): fingers and their taps, the virtual
// keys of the touch controls (and of a desktop keyboard), and named virtual axes. The two
// look axes ("Mouse X" turns right, "Mouse Y" looks up) are delta axes: they read how far
// the look moved during the frame, from a drag on a TouchLookArea, a mouse or a bot.
//
// Whoever drives the device (the window client, a bot, a test) feeds touches and keys at
// any time; they take effect at the start of the next frame (the PreUpdate point), in the
// order fed, so that "went down this frame" means the same frame for every reader. Each
// touch also goes to the UI (UiSystem), which may hand it to a control.
//
// A tap is a finger lifted within tapSeconds of touching, no further than tapDistance
// pixels from where it touched, and not taken by a UI control (unless tapsThroughUi). The
// fingerTap event is raised at the start of the frame in which the finger lifted. Times
// are the device's real time at the frames in which the touch and the lift took effect.
//
// The device going to the background or losing focus lets go of everything at the start
// of the next frame: every held key goes up and every finger is lifted where it last was
// (a lift that is never a tap), so that nothing stays held while nobody touches it.
class Input {
 public:
  explicit Input(App& app);
  ~Input();
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  // Keys: held now; went down this frame; went up this frame.
  bool GetKey(KeyCode key) const { return keys_.GetKey(key); }
  bool GetKeyDown(KeyCode key) const { return keys_.GetKeyDown(key); }
  bool GetKeyUp(KeyCode key) const { return keys_.GetKeyUp(key); }

  static constexpr const char* LookHorizontalAxis = "Mouse X";
  static constexpr const char* LookVerticalAxis = "Mouse Y";

  // Axes. Reading or writing an axis that was never registered gives 0 (or writes nothing)
  // and one log line per name.
  VirtualAxes& axes() { return axes_; }
  bool AxisExists(std::string_view name) const { return axes_.Exists(name); }
  bool RegisterAxis(std::string name, VirtualAxes::Kind kind = VirtualAxes::Kind::Held) {
    return axes_.Register(std::move(name), kind);
  }
  float GetAxis(std::string_view name);
  // A held axis takes the value now. Adding to a delta axis is fed like a touch: it counts
  // in the next frame (at once while the frame start is handing out touches).
  void SetAxis(std::string_view name, float value);
  void AddToAxis(std::string_view name, float delta);
  // The look turned by this much in the next frame: x right, y up. Registers the look axes.
  void FeedLook(Vector2 delta);

  // Fingers on the screen now, in the order they touched.
  const std::vector<Finger>& fingers() const { return fingers_; }
  Event<const Finger&> fingerDown;
  Event<const Finger&> fingerMove;  // after screenPosition has moved
  Event<const Finger&> fingerUp;
  Event<const Finger&> fingerTap;

  double tapSeconds = 0.25;  // [Limit: >= 0] seconds from touch to lift
  float tapDistance = 25;    // [Limit: >= 0] pixels from the first touch
  bool tapsThroughUi = false;

  // Feeding. Touches: finger index and screen point.
  void TouchDown(int finger, Vector2 screenPoint);
  void TouchMove(int finger, Vector2 screenPoint);
  void TouchUp(int finger, Vector2 screenPoint);
  // Keys: queued for the next frame; while the frame start is handing out touches (an
  // on-screen key button pressed by one), they take effect at once.
  void PressKey(KeyCode key);
  void ReleaseKey(KeyCode key);

 private:
  enum class Kind { Down, Move, Up, Press, Release, LetGo, AxisDelta };
  struct Fed {
    Kind kind;
    int finger;
    Vector2 point;
    KeyCode key;
    std::string axis = {};
  };
  void BeginFrame();
  void Apply(const Fed& fed);
  void Down(int finger, Vector2 point);
  void Move(int finger, Vector2 point);
  void Up(int finger, Vector2 point, bool mayTap = true);
  void LetGo();
  bool IsTap(const Finger& finger, double now) const;
  void WarnUnknownAxis(std::string_view name);

  App& app_;
  int hook_ = 0;
  uint64_t pauseToken_ = 0;
  uint64_t focusToken_ = 0;
  VirtualKeys keys_;
  VirtualAxes axes_;
  std::vector<Finger> fingers_;
  std::vector<Fed> queue_;
  bool applying_ = false;
  std::set<std::string, std::less<>> warnedAxes_;
};

}  // namespace egress::input
