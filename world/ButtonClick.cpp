/*
 * Supplies what the shared switch logic needs for a push button: its event code, its room counter
 * and its movement. Taps, room state and sound are handled by the base class.
 */
#include "world/ButtonClick.h"

#include "core/Constants.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/App.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/render/Renderer.h"
#include "platform/tween/Tweens.h"

namespace egress::world {

using core::Constants;

uint8_t ButtonClick::EventCode() const {
  return Constants::ButtonClickEventCode;
}

const char* ButtonClick::Counter() const {
  return Constants::ButtonClick;
}

void ButtonClick::Animate() {
  Transform& t = transform();
  // The target is relative to where the button stands now: from x 10 an offset of 90 ends at 100.
  // A second run would push it further, which the base class prevents by animating once.
  app().Service<Tweens>().MoveLocal(t, Axis::X, t.localPosition().x + targetPosition, duration);
}

EGRESS_REGISTER_COMPONENT(ButtonClick) {
  fields.Field("targetPosition", &ButtonClick::targetPosition, -100, 100)
      .Field("duration", &ButtonClick::duration, 0, 10)
      .Field("clickSound", &ButtonClick::clickSound)
      .Field("wasClicked", &ButtonClick::wasClicked)
      .Field("source", &ButtonClick::source)
      .Field("greenMat", &ButtonClick::greenMat)
      .Field("targetRenderer", &ButtonClick::targetRenderer);
}

}  // namespace egress::world
