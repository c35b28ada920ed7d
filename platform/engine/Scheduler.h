#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Routine.h"

namespace egress {

class Component;
class Log;
struct FrameTime;

// Names one delayed or repeating call.
struct InvokeHandle {
  uint32_t id = 0;
  explicit operator bool() const { return id != 0; }
  bool operator==(const InvokeHandle&) const = default;
};

// Resumes the routines and fires the delayed calls of one device. Waiting routines sit in
// one list per kind of wait (frame, end of frame, condition) or in a time-ordered heap
// (game or real seconds), so a frame costs what is due, not what is waiting.
class Scheduler {
 public:
  Scheduler(const FrameTime& time, Log& log) : time_(time), log_(log) {}
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // Runs the routine at once up to its first wait. owner may be null (a routine of the
  // device itself); an owned routine ends when its owner's object is deactivated or gone.
  RoutineHandle Start(Routine routine, const Component* owner);
  void Stop(RoutineHandle handle);
  void StopAllOwnedBy(const Component* owner);
  bool IsRunning(RoutineHandle handle) const;
  size_t RunningCount() const { return running_; }

  // Calls fn after delay game seconds and then, if repeatRate > 0, every repeatRate seconds.
  InvokeHandle Invoke(const Component* owner, std::function<void()> fn, double delay,
                      double repeatRate = 0, std::string name = {});
  void CancelInvoke(InvokeHandle handle);
  // Cancels the owner's calls, all of them or those of one name.
  void CancelInvokesOwnedBy(const Component* owner, std::string_view name = {});
  bool IsInvoking(const Component* owner, std::string_view name = {}) const;

  // The frame loop's two points: after the frame updates, and at the end of the frame.
  void ResumeAfterUpdate();
  void ResumeEndOfFrame();

  // Called by the awaitables of the routine being resumed.
  enum class WaitKind { None, Frame, EndOfFrame, GameTime, RealTime, Until, While };
  void Park(RoutineHandle slot, std::coroutine_handle<> resumePoint, WaitKind kind,
            double seconds = 0, std::function<bool()> predicate = {});

 private:
  struct Slot {
    Routine::Handle root;
    std::coroutine_handle<> current;  // innermost routine to resume
    const Component* owner = nullptr;
    uint32_t generation = 1;
    bool alive = false;
    bool running = false;  // being resumed right now
    bool stopRequested = false;
    WaitKind wait = WaitKind::None;
    int64_t parkedFrame = 0;
    std::function<bool()> predicate;
  };
  struct Timer {
    double at;
    uint64_t order;  // ties keep the order in which the waits began
    RoutineHandle slot;
    bool operator>(const Timer& o) const { return at != o.at ? at > o.at : order > o.order; }
  };
  struct Call {
    uint32_t id;
    const Component* owner;
    std::function<void()> fn;
    double at;
    double repeatRate;
    std::string name;
    uint64_t order;
  };

  Slot* Find(RoutineHandle h);
  const Slot* Find(RoutineHandle h) const;
  void Resume(RoutineHandle h);
  void Release(RoutineHandle h);
  void ResumeList(std::vector<RoutineHandle>& list, WaitKind kind);
  void ResumeTimers(std::vector<Timer>& heap, double now, WaitKind kind);
  void FireInvokes();

  const FrameTime& time_;
  Log& log_;
  std::vector<Slot> slots_;
  std::vector<uint32_t> freeSlots_;
  size_t running_ = 0;
  std::vector<RoutineHandle> frameWaiters_, endOfFrameWaiters_, conditionWaiters_;
  std::vector<Timer> gameTimers_, realTimers_;
  std::vector<Call> calls_;
  uint32_t lastCallId_ = 0;
  uint64_t order_ = 0;
};

}  // namespace egress
