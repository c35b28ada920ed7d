/*
 * Registers the throw settings of AnimHandler by name, with ThrowForce bounded to 0 to 1000; the
 * class body is empty, so these members all come from StoneThrower.
 */
#include "player/AnimHandler.h"

#include "platform/anim/Animator.h"
#include "platform/audio/SoundNames.h"
#include "platform/engine/ComponentRegistry.h"

namespace egress::player {

EGRESS_REGISTER_COMPONENT(AnimHandler) {
  fields.Field("animator", &AnimHandler::animator)
      .Field("throwTransform", &AnimHandler::throwTransform)
      .Field("stoneTemplate", &AnimHandler::stoneTemplate)
      .Field("ThrowForce", &AnimHandler::ThrowForce, 0, 1000)
      .Field("canThrow", &AnimHandler::canThrow)
      .Field("throwSound", &AnimHandler::throwSound, SoundGroupName);
}

}  // namespace egress::player
