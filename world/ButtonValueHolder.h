#pragma once

#include "platform/engine/Component.h"

namespace egress::world {

// The place of a button in the skin chooser.
class ButtonValueHolder : public Component {
 public:
  int btnIndex = 0;
};

}  // namespace egress::world
