#pragma once

#include "player/StoneThrower.h"

namespace egress::player {

// The stone throw of an object without an item inventory: the same throw, announced by
// the device that owns the object.
class AnimHandler : public StoneThrower {};

}  // namespace egress::player
