#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>

#include "platform/engine/Component.h"

namespace egress {

// Where the T inside a complete object of one dynamic type sits, from the object's start;
// NotA when that type is no T. The answer depends on the dynamic type alone, so it is found
// once with dynamic_cast (which compares type names across libraries, class by class) and
// looked up by the type's address after that. Per thread: devices on other threads keep
// their own. A lookup over an object's components takes the thread's table once
// (Local()), then asks it about each component: a slot chosen by the type's address
// answers most of them, the map the rest.
template <class T>
class ComponentCastTable {
 public:
  static constexpr std::ptrdiff_t NotA = std::numeric_limits<std::ptrdiff_t>::min();

  static ComponentCastTable& Local() {
    thread_local ComponentCastTable table;
    return table;
  }

  std::ptrdiff_t OffsetIn(const Component* c) {
    const std::type_info* type = &typeid(*c);
    Slot& slot = slots_[(reinterpret_cast<std::uintptr_t>(type) >> 4) % SlotCount];
    if (slot.type == type) return slot.offset;
    std::ptrdiff_t offset = Find(type, c);
    slot = {type, offset};
    return offset;
  }

  // dynamic_cast<U*>(c), U being T or const T.
  template <class U>
  U* Cast(Component* c) {
    if (!c) return nullptr;
    const std::ptrdiff_t offset = OffsetIn(c);
    if (offset == NotA) return nullptr;
    return reinterpret_cast<U*>(static_cast<char*>(dynamic_cast<void*>(c)) + offset);
  }

 private:
  struct Slot {
    const std::type_info* type = nullptr;
    std::ptrdiff_t offset = NotA;
  };
  static constexpr std::size_t SlotCount = 64;

  std::ptrdiff_t Find(const std::type_info* type, const Component* c) {
    if (auto it = offsets_.find(type); it != offsets_.end()) return it->second;
    std::ptrdiff_t offset = NotA;
    if (auto* t = dynamic_cast<const T*>(c))
      offset =
          reinterpret_cast<const char*>(t) - static_cast<const char*>(dynamic_cast<const void*>(c));
    offsets_.emplace(type, offset);
    return offset;
  }

  Slot slots_[SlotCount];
  std::unordered_map<const std::type_info*, std::ptrdiff_t> offsets_;
};

// dynamic_cast<T*>(c) for components, which lookups ask about every component of every
// object they pass. T may be any class a component derives from (an interface too).
template <class T>
T* ComponentCast(Component* c) {
  return ComponentCastTable<std::remove_cv_t<T>>::Local().template Cast<T>(c);
}

}  // namespace egress
