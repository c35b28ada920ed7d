#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/engine/Ref.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"
#include "platform/tween/Ease.h"
#include "platform/tween/Fadeable.h"

namespace egress {

class App;
class Component;
class GameObject;
class Transform;
class Tweens;

enum class Axis { X, Y, Z };

// What a tween does at the end of a pass when it has more loops: start over from the
// beginning, or run the pass backwards (back and forth).
enum class LoopType { Restart, Yoyo };

// Names one tween. Its setters configure the tween and are meant to be called right
// after it was made (before the next frame); every call on a tween that has ended does
// nothing, so a handle may be kept and used freely.
class TweenHandle {
 public:
  TweenHandle() = default;

  TweenHandle& SetEase(Ease ease);
  // loops passes in all (-1: without end).
  TweenHandle& SetLoops(int loops, LoopType type = LoopType::Restart);
  // After the last pass, once.
  TweenHandle& OnComplete(std::function<void()> fn);
  // After every pass, the last one included, before OnComplete.
  TweenHandle& OnStepComplete(std::function<void()> fn);

  // Ends the tween where it is; with complete, it first jumps to its end state and runs
  // its completion callback.
  void Kill(bool complete = false);
  bool IsActive() const;

 private:
  friend class Tweens;
  TweenHandle(Tweens* tweens, uint32_t id) : tweens_(tweens), id_(id) {}
  Tweens* tweens_ = nullptr;
  uint32_t id_ = 0;
};

// The tweens of one device: values of scene objects moved over time by the frame loop
// (PostUpdate, after the frame updates and routines), in game seconds.
//
// Timing is exact: a tween made during frame N first moves on frame N+1, so one of d
// seconds ends on the first frame at least d game seconds after it was made, and time a
// frame carries past the end of a pass goes into the next pass. At its end a tween sets
// its end value exactly. Within a frame, callbacks run in the order of the moments they
// are due (then in the order the tweens were made), each with every tween at its value
// of that moment; a callback that kills a tween due later stops it before its end.
// A tween whose object (or graphic) is destroyed ends without callbacks.
// Start values are taken when the tween is made.
class Tweens {
 public:
  explicit Tweens(App& app);
  ~Tweens();
  Tweens(const Tweens&) = delete;
  Tweens& operator=(const Tweens&) = delete;

  // Turns the object about one of its own axes by `degrees` (negative: the other way).
  TweenHandle RotateAroundLocalAxis(Transform& target, Vector3 localAxis, float degrees,
                                    float duration);
  // Moves one coordinate of the local position to `to`.
  TweenHandle MoveLocal(Transform& target, Axis axis, float to, float duration);
  // Turns the local yaw (degrees about y) from its current value to `yaw`, keeping the
  // pitch and roll; the angle is not wrapped, so 350 to 370 turns by 20 degrees.
  TweenHandle RotateYawTo(Transform& target, float yaw, float duration);
  // Fades the graphic's alpha from its current value, or from `from`, to `to`.
  TweenHandle FadeAlpha(Fadeable& graphic, float to, float duration);
  TweenHandle FadeAlpha(Fadeable& graphic, float from, float to, float duration);

  void KillTweensOf(const GameObject& object, bool complete = false);
  void KillAll();
  int ActiveCount() const;

 private:
  friend class TweenHandle;
  struct Tween;

  TweenHandle Add(std::unique_ptr<Tween> tween);
  Tween* Find(uint32_t id) const;
  void Advance();
  // Moves by `seconds` or to the end of the pass, whichever is first; true at the end.
  bool Move(Tween& tween, double seconds, int64_t frame);
  void EndPass(Tween& tween);
  void Finish(Tween& tween, bool runCallbacks);

  App& app_;
  int hook_;
  uint32_t lastId_ = 0;
  std::vector<std::unique_ptr<Tween>> tweens_;
};

}  // namespace egress
