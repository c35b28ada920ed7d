#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace egress {

class Scheduler;

// Names one started routine; it stays valid (and harmless) after the routine has ended.
struct RoutineHandle {
  uint32_t index = 0;
  uint32_t generation = 0;  // 0: no routine
  explicit operator bool() const { return generation != 0; }
  bool operator==(const RoutineHandle&) const = default;
};

// A timed routine: a coroutine that waits in game seconds, real seconds, frames or until
// a condition holds, and is resumed by its device's scheduler on the main thread.
//
//   Routine Blink(Light& light) {
//     while (true) { light.enabled = !light.enabled; co_await WaitSeconds(0.5); }
//   }
//   RoutineHandle h = StartRoutine(Blink(light));
//
// Awaiting another Routine runs it to its end as part of this one.
//
// With GCC 12, a lambda temporary inside a co_await expression can be destroyed twice; a
// predicate that captures an owning object (a shared_ptr, a string) must be named first:
//   WaitUntil ready([chat] { return chat->done(); });
//   co_await ready;
// Predicates that capture only pointers and references are safe written inline.
class [[nodiscard]] Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct promise_type {
    Scheduler* scheduler = nullptr;
    RoutineHandle slot;
    std::coroutine_handle<> continuation;  // the routine that awaits this one
    std::exception_ptr failure;

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(Handle self) noexcept;
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { failure = std::current_exception(); }
  };

  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      Destroy();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Destroy(); }

  // Awaiting a routine from another: the inner one runs in the outer one's place.
  bool await_ready() const noexcept { return !handle_ || handle_.done(); }
  std::coroutine_handle<> await_suspend(Handle outer) noexcept;
  void await_resume();

  Handle Release() { return std::exchange(handle_, {}); }

 private:
  explicit Routine(Handle handle) : handle_(handle) {}
  void Destroy() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

// co_await WaitSeconds(2): resumes on the first frame at least 2 game seconds later.
struct WaitSeconds {
  double seconds;
  explicit WaitSeconds(double s) : seconds(s) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

// co_await WaitSecondsRealtime(2): the same in real seconds.
struct WaitSecondsRealtime {
  double seconds;
  explicit WaitSecondsRealtime(double s) : seconds(s) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

// co_await NextFrame(): resumes in the next frame, after the frame updates.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

// co_await EndOfFrame(): resumes at the end of this frame, after the late updates.
struct EndOfFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

// co_await WaitUntil(pred): goes on at once if pred holds, otherwise on the first frame
// (after the frame updates) on which it does.
struct WaitUntil {
  std::function<bool()> predicate;
  explicit WaitUntil(std::function<bool()> p) : predicate(std::move(p)) {}
  bool await_ready() const { return predicate(); }
  void await_suspend(Routine::Handle h);
  void await_resume() const noexcept {}
};

// co_await WaitWhile(pred): goes on once pred no longer holds.
struct WaitWhile {
  std::function<bool()> predicate;
  explicit WaitWhile(std::function<bool()> p) : predicate(std::move(p)) {}
  bool await_ready() const { return !predicate(); }
  void await_suspend(Routine::Handle h);
  void await_resume() const noexcept {}
};

}  // namespace egress
