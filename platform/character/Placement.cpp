/*
 * Moves a character by writing the given position straight into its transform.
 */
#include "platform/character/Placement.h"

#include "platform/engine/GameObject.h"

namespace egress::character {

void PlaceCharacter(GameObject& character, Vector3 position) {
  character.transform().set_position(position);
}

}  // namespace egress::character
