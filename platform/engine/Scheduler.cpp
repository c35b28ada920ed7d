/*
 * Drives coroutine routines and delayed calls from the frame loop. Start puts a routine in a slot
 * and resumes it until an awaitable calls Park, which records the resume point and queues the
 * handle by kind of wait. ResumeAfterUpdate and ResumeEndOfFrame later pass the due handles to
 * Resume, and Release frees the slot when the routine ends or is stopped. Queues are not searched
 * on a stop: a handle carries its slot's generation, so a leftover entry fails in Find and is
 * dropped.
 */
#include "platform/engine/Scheduler.h"

#include <algorithm>

#include "platform/engine/FrameTime.h"
#include "platform/engine/Log.h"

namespace egress {

namespace {
// Float sums of frame times land a hair below the mark (20 × 0.1 s < 2 s); a routine that
// waited 2 s must not slip a whole frame for that.
constexpr double TimeSlack = 1e-9;
}  // namespace

// Runs when a routine finishes. Returning the continuation hands control straight to the awaiting
// routine, without waiting for another frame; with no continuation the noop handle returns control
// to Resume, which then sees that the root is done.
std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(Handle self) noexcept {
  auto& promise = self.promise();
  if (promise.continuation) {
    // Back to the routine that awaited this one; it takes over as the resume point.
    if (promise.scheduler)
      promise.scheduler->Park(promise.slot, promise.continuation, Scheduler::WaitKind::None);
    return promise.continuation;
  }
  return std::noop_coroutine();
}

// Awaiting a routine starts it inside the awaiting routine's slot. The whole chain thus has one
// handle, one owner and one wait at a time, and a Park from the inner routine makes that one the
// resume point.
std::coroutine_handle<> Routine::await_suspend(Handle outer) noexcept {
  auto& inner = handle_.promise();
  inner.scheduler = outer.promise().scheduler;
  inner.slot = outer.promise().slot;
  inner.continuation = outer;
  return handle_;
}

// An exception kept by the inner routine surfaces at the co_await, where the outer one may catch
// it.
void Routine::await_resume() {
  if (handle_ && handle_.promise().failure) std::rethrow_exception(handle_.promise().failure);
}

void WaitSeconds::await_suspend(Routine::Handle h) const {
  h.promise().scheduler->Park(h.promise().slot, h, Scheduler::WaitKind::GameTime, seconds);
}
void WaitSecondsRealtime::await_suspend(Routine::Handle h) const {
  h.promise().scheduler->Park(h.promise().slot, h, Scheduler::WaitKind::RealTime, seconds);
}
void NextFrame::await_suspend(Routine::Handle h) const {
  h.promise().scheduler->Park(h.promise().slot, h, Scheduler::WaitKind::Frame);
}
void EndOfFrame::await_suspend(Routine::Handle h) const {
  h.promise().scheduler->Park(h.promise().slot, h, Scheduler::WaitKind::EndOfFrame);
}
void WaitUntil::await_suspend(Routine::Handle h) {
  h.promise().scheduler->Park(h.promise().slot, h, Scheduler::WaitKind::Until, 0,
                              std::move(predicate));
}
void WaitWhile::await_suspend(Routine::Handle h) {
  h.promise().scheduler->Park(h.promise().slot, h, Scheduler::WaitKind::While, 0,
                              std::move(predicate));
}

Scheduler::~Scheduler() {
  for (auto& slot : slots_)
    if (slot.alive && slot.root) slot.root.destroy();
}

// Null for a handle whose routine has ended: if slot 3 was released at generation 1, it now has
// generation 2 and {3, 1} no longer matches. The pointer leads into slots_, so it must be looked
// up again after anything that may start a routine and grow the vector.
Scheduler::Slot* Scheduler::Find(RoutineHandle h) {
  if (!h || h.index >= slots_.size()) return nullptr;
  Slot& s = slots_[h.index];
  return s.alive && s.generation == h.generation ? &s : nullptr;
}

const Scheduler::Slot* Scheduler::Find(RoutineHandle h) const {
  return const_cast<Scheduler*>(this)->Find(h);
}

// Takes over the coroutine frame, which Release destroys. The routine may finish before its first
// wait, in which case the returned handle is already stale.
RoutineHandle Scheduler::Start(Routine routine, const Component* owner) {
  Routine::Handle root = routine.Release();
  if (!root) return {};
  uint32_t index;
  if (!freeSlots_.empty()) {
    index = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    index = static_cast<uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  Slot& slot = slots_[index];
  slot.root = root;
  slot.current = root;
  slot.owner = owner;
  slot.alive = true;
  slot.stopRequested = false;
  slot.wait = WaitKind::None;
  ++running_;
  RoutineHandle handle{index, slot.generation};
  // Must be set before Resume, because the awaitables read both from the promise to park the
  // routine.
  root.promise().scheduler = this;
  root.promise().slot = handle;
  Resume(handle);
  return handle;
}

void Scheduler::Park(RoutineHandle h, std::coroutine_handle<> resumePoint, WaitKind kind,
                     double seconds, std::function<bool()> predicate) {
  Slot* slot = Find(h);
  if (!slot) return;
  slot->current = resumePoint;
  slot->wait = kind;
  slot->parkedFrame = time_.frameCount;
  switch (kind) {
    case WaitKind::None:
      break;
    case WaitKind::Frame:
      frameWaiters_.push_back(h);
      break;
    case WaitKind::EndOfFrame:
      endOfFrameWaiters_.push_back(h);
      break;
    case WaitKind::GameTime:
      // The due time is absolute: a 2 s wait begun at 5.0 is due at 7.0. With std::greater the
      // heap keeps the earliest timer at the front.
      gameTimers_.push_back({time_.time + seconds, ++order_, h});
      std::push_heap(gameTimers_.begin(), gameTimers_.end(), std::greater<>());
      break;
    case WaitKind::RealTime:
      realTimers_.push_back({time_.realtime + seconds, ++order_, h});
      std::push_heap(realTimers_.begin(), realTimers_.end(), std::greater<>());
      break;
    case WaitKind::Until:
    case WaitKind::While:
      slot->predicate = std::move(predicate);
      conditionWaiters_.push_back(h);
      break;
  }
}

// Runs the routine until it next suspends or ends. A routine that is already running is left
// alone, as a coroutine may only be resumed while suspended.
void Scheduler::Resume(RoutineHandle h) {
  Slot* slot = Find(h);
  if (!slot || slot->running) return;
  slot->wait = WaitKind::None;
  slot->predicate = nullptr;
  slot->running = true;
  slot->current.resume();
  slot = &slots_[h.index];  // the vector may have grown while the routine ran
  slot->running = false;
  // The root is still valid even if the routine stopped itself, because Release only sets
  // stopRequested while running is true.
  auto& promise = slot->root.promise();
  if (promise.failure) {
    try {
      std::rethrow_exception(promise.failure);
    } catch (const std::exception& e) {
      log_.Error(std::string("Routine failed: ") + e.what());
    } catch (...) {
      log_.Error("Routine failed");
    }
    Release(h);
    return;
  }
  if (slot->root.done() || slot->stopRequested) Release(h);
}

void Scheduler::Release(RoutineHandle h) {
  Slot* slot = Find(h);
  if (!slot) return;
  if (slot->running) {  // stopped from inside itself: finish once it suspends
    slot->stopRequested = true;
    return;
  }
  Routine::Handle root = slot->root;
  slot->root = {};
  slot->current = {};
  slot->alive = false;
  slot->owner = nullptr;
  slot->predicate = nullptr;
  // Makes every handle to the ended routine stale, including those still queued. On wraparound the
  // counter goes to 1, which keeps 0 out of use.
  ++slot->generation;
  if (slot->generation == 0) slot->generation = 1;
  freeSlots_.push_back(h.index);
  --running_;
  // Comes last, with the slot already free: destructors of the routine's locals may call back into
  // the scheduler, and even reuse this slot or grow slots_.
  root.destroy();  // also destroys the frames of routines it was awaiting
}

void Scheduler::Stop(RoutineHandle handle) {
  Release(handle);
}

// Routines without an owner are not reachable this way. The loop goes by index and fetches the
// slot anew each time, since a release can run destructors that start routines and grow slots_.
void Scheduler::StopAllOwnedBy(const Component* owner) {
  if (owner == nullptr) return;
  for (uint32_t i = 0; i < slots_.size(); ++i) {
    Slot& s = slots_[i];
    if (s.alive && s.owner == owner) Release({i, s.generation});
  }
}

// A routine that has stopped itself counts as ended at once, although its frame lives until it
// suspends.
bool Scheduler::IsRunning(RoutineHandle handle) const {
  const Slot* s = Find(handle);
  return s && !s->stopRequested;
}

void Scheduler::ResumeList(std::vector<RoutineHandle>& list, WaitKind kind) {
  if (list.empty()) return;
  std::vector<RoutineHandle> due;
  // Waits begun by the routines resumed below go into the emptied list, so they neither disturb
  // this loop nor run in it.
  due.swap(list);
  for (RoutineHandle h : due) {
    Slot* slot = Find(h);
    if (!slot || slot->wait != kind) continue;
    // A frame wait begun in this frame's routines belongs to the next frame.
    if (kind == WaitKind::Frame && slot->parkedFrame == time_.frameCount) {
      list.push_back(h);
      continue;
    }
    Resume(h);
  }
}

void Scheduler::ResumeTimers(std::vector<Timer>& heap, double now, WaitKind kind) {
  // Timers parked in this frame are set aside until the loop ends. Pushed back at once, a zero
  // wait would return to the front of the heap and the loop would not finish.
  std::vector<Timer> later;
  while (!heap.empty() && heap.front().at <= now + TimeSlack) {
    std::pop_heap(heap.begin(), heap.end(), std::greater<>());
    Timer t = heap.back();
    heap.pop_back();
    Slot* slot = Find(t.slot);
    if (!slot || slot->wait != kind) continue;
    if (slot->parkedFrame == time_.frameCount) {  // a zero wait still takes a frame
      later.push_back(t);
      continue;
    }
    Resume(t.slot);
  }
  for (const Timer& t : later) {
    heap.push_back(t);
    std::push_heap(heap.begin(), heap.end(), std::greater<>());
  }
}

// The order is fixed: frame waits, game timers, real timers, conditions, then delayed calls. A
// condition wait begun by a routine resumed from a timer is tested in this same call, while one
// begun inside the condition loop goes to the emptied list for the next call.
void Scheduler::ResumeAfterUpdate() {
  ResumeList(frameWaiters_, WaitKind::Frame);
  ResumeTimers(gameTimers_, time_.time, WaitKind::GameTime);
  ResumeTimers(realTimers_, time_.realtime, WaitKind::RealTime);
  if (!conditionWaiters_.empty()) {
    std::vector<RoutineHandle> waiting;
    waiting.swap(conditionWaiters_);
    for (RoutineHandle h : waiting) {
      Slot* slot = Find(h);
      if (!slot || (slot->wait != WaitKind::Until && slot->wait != WaitKind::While)) continue;
      bool holds = slot->predicate();
      slot = Find(h);  // the predicate may have stopped it
      if (!slot) continue;
      // Until resumes on true and While on false: a While whose predicate gives false compares
      // false == false and resumes.
      if (holds == (slot->wait == WaitKind::Until))
        Resume(h);
      else
        conditionWaiters_.push_back(h);
    }
  }
  FireInvokes();
}

// Has no check of the parked frame, so a wait begun during this frame's updates ends in the same
// frame. One begun in this loop waits for the next call.
void Scheduler::ResumeEndOfFrame() {
  std::vector<RoutineHandle> due;
  due.swap(endOfFrameWaiters_);
  for (RoutineHandle h : due)
    if (Slot* slot = Find(h); slot && slot->wait == WaitKind::EndOfFrame) Resume(h);
}

InvokeHandle Scheduler::Invoke(const Component* owner, std::function<void()> fn, double delay,
                               double repeatRate, std::string name) {
  uint32_t id = ++lastCallId_;
  calls_.push_back({id, owner, std::move(fn), time_.time + std::max(0.0, delay), repeatRate,
                    std::move(name), ++order_});
  return {id};
}

// A cancelled call stays in the vector with id 0, which real ids do not use, until FireInvokes
// erases it. This lets a call cancel itself or others while calls are being fired.
void Scheduler::CancelInvoke(InvokeHandle handle) {
  for (auto& c : calls_)
    if (c.id == handle.id) c.id = 0;
}

void Scheduler::CancelInvokesOwnedBy(const Component* owner, std::string_view name) {
  for (auto& c : calls_)
    if (c.owner == owner && (name.empty() || c.name == name)) c.id = 0;
}

bool Scheduler::IsInvoking(const Component* owner, std::string_view name) const {
  for (const auto& c : calls_)
    if (c.id != 0 && c.owner == owner && (name.empty() || c.name == name)) return true;
  return false;
}

void Scheduler::FireInvokes() {
  if (calls_.empty()) return;
  // Calls due now, earliest first; calls added by a call wait for the next frame.
  std::vector<size_t> due;
  for (size_t i = 0; i < calls_.size(); ++i)
    if (calls_[i].id != 0 && calls_[i].at <= time_.time + TimeSlack) due.push_back(i);
  std::sort(due.begin(), due.end(), [this](size_t a, size_t b) {
    return calls_[a].at != calls_[b].at ? calls_[a].at < calls_[b].at
                                        : calls_[a].order < calls_[b].order;
  });
  // Ids are kept instead of indices or pointers, and looked up again before each call: a call
  // cancelled by an earlier one now has id 0 and is not found.
  std::vector<uint32_t> ids;
  for (size_t i : due)
    ids.push_back(calls_[i].id);
  for (uint32_t id : ids) {
    auto it =
        std::find_if(calls_.begin(), calls_.end(), [id](const Call& c) { return c.id == id; });
    if (it == calls_.end()) continue;
    // Copied because the function may add calls, and a growing calls_ would move the original
    // while it runs.
    std::function<void()> fn = it->fn;
    if (it->repeatRate > 0) {
      // Counts from the due time, not from now, so repeats don't drift: every 0.5 s, due at 2.0
      // and fired at 2.01, gives 2.5. If the clock is already at 5.0, the next is 5.5 and the
      // missed repeats are dropped.
      it->at += it->repeatRate;
      if (it->at <= time_.time) it->at = time_.time + it->repeatRate;  // after a long stall
    } else {
      it->id = 0;
    }
    fn();
  }
  std::erase_if(calls_, [](const Call& c) { return c.id == 0; });
}

}  // namespace egress
