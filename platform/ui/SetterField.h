#pragma once

#include <type_traits>
#include <utility>

#include "platform/engine/ComponentRegistry.h"

namespace egress::ui {

// The scene-file loader of a value kept behind a setter:
//   fields.Custom("value", SetterField(&Slider::SetValueWithoutNotify))
template <class T, class V>
auto SetterField(void (T::*setter)(V)) {
  return [setter](T& owner, const Json& j, LoadContext& c) {
    std::remove_cvref_t<V> value{};
    if (!fields::Decode(j, value, c)) return false;
    (owner.*setter)(std::move(value));
    return true;
  };
}

// The same for a number that must lie in [min, max].
template <class T, class V>
auto SetterField(void (T::*setter)(V), double min, double max) {
  return [setter, min, max](T& owner, const Json& j, LoadContext& c) {
    return fields::CheckRange(j, min, max, c) && SetterField(setter)(owner, j, c);
  };
}

}  // namespace egress::ui
