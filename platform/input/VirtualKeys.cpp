/*
 * Spreads key changes over frames: a key's first change in a frame applies at once, later ones
 * queue, and BeginFrame takes one per key.
 */
#include "platform/input/VirtualKeys.h"

namespace egress::input {

void VirtualKeys::BeginFrame() {
  down_.reset();
  up_.reset();
  for (size_t k = 0; k < Count; ++k) {
    if (waiting_[k].empty()) continue;
    Apply(k, waiting_[k].front());
    waiting_[k].pop_front();
  }
}

void VirtualKeys::Apply(size_t k, bool held) {
  held_[k] = held;
  (held ? down_ : up_)[k] = true;
}

void VirtualKeys::Change(KeyCode key, bool held) {
  if (!Valid(key)) return;
  auto k = static_cast<size_t>(key);
  std::deque<bool>& waiting = waiting_[k];
  // With changes queued, the newest of them is the state the key will end in.
  bool last = waiting.empty() ? held_[k] : waiting.back();
  if (last == held) return;  // already (or about to be) in that state
  if (down_[k] || up_[k] || !waiting.empty())
    waiting.push_back(held);  // this frame has had its change
  else
    Apply(k, held);
}

void VirtualKeys::ReleaseAll() {
  // Starts at 1 because 0 is None.
  for (size_t k = 1; k < Count; ++k)
    Release(static_cast<KeyCode>(k));
}

}  // namespace egress::input
