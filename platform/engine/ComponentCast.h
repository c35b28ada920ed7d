#pragma once

#include <cstddef>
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
// their own.
template <class T>
class ComponentCastTable {
 public:
  static constexpr std::ptrdiff_t NotA = std::numeric_limits<std::ptrdiff_t>::min();

  static std::ptrdiff_t OffsetIn(const Component* c) {
    thread_local std::unordered_map<const std::type_info*, std::ptrdiff_t> offsets;
    const std::type_info* type = &typeid(*c);
    if (auto it = offsets.find(type); it != offsets.end()) return it->second;
    std::ptrdiff_t offset = NotA;
    if (auto* t = dynamic_cast<const T*>(c))
      offset =
          reinterpret_cast<const char*>(t) - static_cast<const char*>(dynamic_cast<const void*>(c));
    offsets.emplace(type, offset);
    return offset;
  }
};

// dynamic_cast<T*>(c) for components, which lookups ask about every component of every
// object they pass. T may be any class a component derives from (an interface too).
template <class T>
T* ComponentCast(Component* c) {
  if (!c) return nullptr;
  using Bare = std::remove_cv_t<T>;
  const std::ptrdiff_t offset = ComponentCastTable<Bare>::OffsetIn(c);
  if (offset == ComponentCastTable<Bare>::NotA) return nullptr;
  return reinterpret_cast<T*>(static_cast<char*>(dynamic_cast<void*>(c)) + offset);
}

}  // namespace egress
