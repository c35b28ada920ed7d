#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/room/Transport.h"

namespace egress::room {

// Values by link, looked up on every message a server takes and every one it sends: one
// flat array probed in order, so a look-up reads one or two neighbouring slots where a
// node-based map follows two or three pointers. Ids are spread by a multiplicative hash
// (transports number their links in order). Kept at most three quarters full; an erase moves the
// later entries of its run back, so no slot is ever a tombstone. V is a small value (a
// pointer).
template <class V>
class LinkTable {
 public:
  // Null when the link is not in the table. Valid until the next Put or Erase.
  V* Find(LinkId link) {
    if (size_ == 0) return nullptr;
    for (size_t i = Home(link);; i = Next(i)) {
      Slot& s = slots_[i];
      if (!s.used) return nullptr;
      if (s.link == link) return &s.value;
    }
  }
  const V* Find(LinkId link) const { return const_cast<LinkTable*>(this)->Find(link); }

  // Adds the link or replaces its value.
  void Put(LinkId link, V value) {
    if (4 * (size_ + 1) > 3 * slots_.size()) Grow();
    size_t i = Home(link);
    while (slots_[i].used && slots_[i].link != link)
      i = Next(i);
    if (!slots_[i].used) ++size_;
    slots_[i] = {link, true, std::move(value)};
  }

  // False when the link was not in the table.
  bool Erase(LinkId link) {
    if (size_ == 0) return false;
    size_t i = Home(link);
    while (slots_[i].link != link || !slots_[i].used) {
      if (!slots_[i].used) return false;
      i = Next(i);
    }
    // Backward shift: each later entry of the run whose home is not between the hole and
    // itself moves into the hole.
    for (size_t j = Next(i);; j = Next(j)) {
      if (!slots_[j].used) break;
      size_t home = Home(slots_[j].link);
      bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
      if (stays) continue;
      slots_[i] = std::move(slots_[j]);
      i = j;
    }
    slots_[i] = Slot{};
    --size_;
    return true;
  }

  size_t Size() const { return size_; }

  template <class F>
  void ForEach(F&& f) const {
    for (const Slot& s : slots_) {
      if (s.used) f(s.link, s.value);
    }
  }

 private:
  struct Slot {
    LinkId link = 0;
    bool used = false;
    V value{};
  };

  size_t Home(LinkId link) const { return (uint32_t(link) * 2654435769u) >> shift_; }
  size_t Next(size_t i) const { return (i + 1) & (slots_.size() - 1); }

  void Grow() {
    std::vector<Slot> old = std::move(slots_);
    size_t capacity = old.empty() ? 16 : 2 * old.size();
    slots_.assign(capacity, Slot{});
    shift_ = 32;
    for (size_t c = capacity; c > 1; c >>= 1)
      --shift_;
    size_ = 0;
    for (Slot& s : old) {
      if (s.used) Put(s.link, std::move(s.value));
    }
  }

  std::vector<Slot> slots_;
  size_t size_ = 0;
  int shift_ = 32;
};

}  // namespace egress::room
