#pragma once

#include "platform/character/Ability.h"

namespace egress::character {

// Holds the character inside a box of the ground plane while active: its x between
// minimumX and maximumX, its z between minimumZ and maximumZ (equal bounds pin it to a
// point; height stays free). allowTurning false also keeps it from turning. Starting it
// moves a character that stands outside the box onto its edge. Death and respawn end it.
class PositionRestriction : public Ability {
 public:
  // Ends every restriction of the character: a death or a respawn frees it, so that the
  // character is not pulled back to where it was held.
  static void EndAll(GameObject& character);

  float minimumX = 0, maximumX = 0;
  float minimumZ = 0, maximumZ = 0;
  bool allowTurning = true;

 protected:
  void AbilityStarted() override;
  bool AllowsTurning() const override { return allowTurning; }
  Vector3 Restrict(Vector3 position) const override;
};

}  // namespace egress::character
