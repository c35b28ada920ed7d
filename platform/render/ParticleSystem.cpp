/*
 * Tracks playback by the game clock: Play stores a start time that isPlaying compares with, so no
 * per-frame update is needed.
 */
#include "platform/render/ParticleSystem.h"

#include "platform/engine/App.h"
#include "platform/engine/ComponentRegistry.h"

namespace egress {

void ParticleSystem::Play() {
  playing_ = true;
  startedAt_ = app().Time().time;
}

bool ParticleSystem::isPlaying() const {
  // The 1e-9 lets ticks that sum to just under `duration` still end the effect.
  return playing_ && (loop || app().Time().time - startedAt_ < duration - 1e-9);
}

void ParticleSystem::OnEnable() {
  if (playOnAwake) Play();
}

EGRESS_REGISTER_COMPONENT(ParticleSystem) {
  fields.Field("startColor", &ParticleSystem::startColor)
      .Field("duration", &ParticleSystem::duration, 0.01, 1e5)
      .Field("loop", &ParticleSystem::loop)
      .Field("playOnAwake", &ParticleSystem::playOnAwake);
}

}  // namespace egress
