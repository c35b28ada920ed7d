/*
 * Switches two overlays on and off, the first together with a sound. Any of the three references
 * may be unset, and its part is then skipped.
 */
#include "player/DangerIndicator.h"

#include "platform/audio/AudioSource.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"

namespace egress::player {

void DangerIndicator::Start() {
  // A source already set in the field is kept.
  if (!audio) audio = GetComponent<AudioSource>();
}

void DangerIndicator::EnableDangerIndication(bool val) {
  if (bloodOverlay) bloodOverlay->SetActive(val);
  // Checked after the overlay, which therefore works without a sound.
  if (!audio) return;
  if (val)
    audio->Play();
  else
    audio->Stop();
}

void DangerIndicator::EnableDamageIndication(bool val) {
  log().Info(val ? "True" : "False");
  if (damageOverlay) damageOverlay->SetActive(val);
}

EGRESS_REGISTER_COMPONENT(DangerIndicator) {
  fields.Field("bloodOverlay", &DangerIndicator::bloodOverlay)
      .Field("damageOverlay", &DangerIndicator::damageOverlay)
      .Field("audio", &DangerIndicator::audio);
}

}  // namespace egress::player
