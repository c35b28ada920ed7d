/*
 * Supplies the ClickableSwitch base with what is particular to this lever: its event code, the
 * name of its counter and its movement.
 */
#include "world/TriggerClick.h"

#include "core/Constants.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/App.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/render/Renderer.h"
#include "platform/tween/Tweens.h"

namespace egress::world {

using core::Constants;

uint8_t TriggerClick::EventCode() const {
  return Constants::TriggerClickEventCode;
}

const char* TriggerClick::Counter() const {
  return Constants::TriggerClick;
}

void TriggerClick::Animate() {
  // Turns about the lever's own right axis, so the movement follows however the lever is mounted;
  // a negative `targetRotation` turns it the other way.
  app().Service<Tweens>().RotateAroundLocalAxis(transform(), Vector3::Right(), targetRotation,
                                                duration);
}

EGRESS_REGISTER_COMPONENT(TriggerClick) {
  // Only `targetRotation` is declared by this class; the other fields are inherited.
  fields.Field("targetRotation", &TriggerClick::targetRotation, -360, 360)
      .Field("duration", &TriggerClick::duration, 0, 10)
      .Field("clickSound", &TriggerClick::clickSound)
      .Field("wasClicked", &TriggerClick::wasClicked)
      .Field("source", &TriggerClick::source)
      .Field("greenMat", &TriggerClick::greenMat)
      .Field("targetRenderer", &TriggerClick::targetRenderer);
}

}  // namespace egress::world
