#pragma once

#include "platform/math/Vector3.h"

namespace egress {
class GameObject;
}

namespace egress::character {

// Puts a character at a position: through its locomotion when it has one (which then
// starts from there, standing still), else by moving its transform.
void PlaceCharacter(GameObject& character, Vector3 position);

}  // namespace egress::character
