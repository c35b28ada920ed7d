/*
 * Clamps x and z into a box and, on starting, moves a character that stands outside it. The bounds
 * are read on each call, so changing them while the ability is active counts from the next
 * position asked.
 */
#include "platform/character/PositionRestriction.h"

#include <algorithm>

#include "platform/character/Placement.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/GameObject.h"

namespace egress::character {

// std::clamp requires a lower bound no greater than the upper, hence the min and max: minimumX 1
// with maximumX -1 still turns x 5 into 1.
Vector3 PositionRestriction::Restrict(Vector3 position) const {
  // A box given the wrong way round still holds the character between its two edges.
  position.x = std::clamp(position.x, std::min(minimumX, maximumX), std::max(minimumX, maximumX));
  position.z = std::clamp(position.z, std::min(minimumZ, maximumZ), std::max(minimumZ, maximumZ));
  return position;
}

void PositionRestriction::EndAll(GameObject& character) {
  for (PositionRestriction* restriction : character.GetComponents<PositionRestriction>())
    restriction->StopAbility();
}

void PositionRestriction::AbilityStarted() {
  Vector3 position = transform().position();
  Vector3 inside = Restrict(position);
  if (!(inside == position)) PlaceCharacter(gameObject(), inside);
}

EGRESS_REGISTER_COMPONENT(PositionRestriction) {
  fields.Field("minimumX", &PositionRestriction::minimumX)
      .Field("maximumX", &PositionRestriction::maximumX)
      .Field("minimumZ", &PositionRestriction::minimumZ)
      .Field("maximumZ", &PositionRestriction::maximumZ)
      .Field("allowTurning", &PositionRestriction::allowTurning);
}

}  // namespace egress::character
