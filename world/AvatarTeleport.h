#pragma once

#include "platform/math/Vector3.h"

namespace egress {
class GameObject;
}

namespace egress::world {

// Moves the local player's avatar at once: the character's own position (so it stands
// there, not sliding from the old one) and the networked transform's jump, so that the
// other peers' copies jump too instead of smoothing across the level.
void TeleportAvatar(GameObject& avatar, Vector3 position);

}  // namespace egress::world
