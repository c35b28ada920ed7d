#pragma once

#include <vector>

#include "platform/engine/Component.h"

namespace egress::world {

// Hides what stands in the way of its object: each time the object becomes active (an
// exit that opens), every object of its list goes inactive (the wall that hid the exit).
class DisableWhenActivated : public Component {
 public:
  std::vector<Ref<GameObject>> objects;

 protected:
  void OnEnable() override;
};

}  // namespace egress::world
