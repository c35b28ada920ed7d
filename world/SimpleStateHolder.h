#pragma once

#include "platform/engine/Component.h"

namespace egress::world {

// Marks a place of the level as upstairs (set in the scene; nothing reads it).
class SimpleStateHolder : public Component {
 public:
  bool IsUpstairs = false;
};

}  // namespace egress::world
