#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

namespace egress::remoteconfig {

// The one place where the fetch thread and the main thread meet: items go in on one side
// and come out on the other, in order. The lock is held only to move items.
template <class T>
class ConcurrentQueue {
 public:
  void Push(T item) {
    {
      std::lock_guard lock(mutex_);
      items_.push_back(std::move(item));
    }
    ready_.notify_one();
  }

  // Everything queued so far, without waiting (the main thread's side).
  std::vector<T> TakeAll() {
    std::lock_guard lock(mutex_);
    std::vector<T> out(std::make_move_iterator(items_.begin()),
                       std::make_move_iterator(items_.end()));
    items_.clear();
    return out;
  }

  // The next item, waiting for one (the fetch thread's side).
  T Wait() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [this] { return !items_.empty(); });
    T item = std::move(items_.front());
    items_.pop_front();
    return item;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<T> items_;
};

}  // namespace egress::remoteconfig
