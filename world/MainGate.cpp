/*
 * Plays a gate's clip through one audio source, which Start finds if none was assigned.
 */
#include "world/MainGate.h"

#include "platform/audio/AudioSource.h"
#include "platform/audio/SoundNames.h"
#include "platform/engine/App.h"
#include "platform/engine/ComponentRegistry.h"

namespace egress::world {

void MainGate::Start() {
  if (!source) source = GetComponentInChildren<AudioSource>();
  if (!source) app().Destroy(this);
}

void MainGate::PlayGateAudio(bool open) {
  AudioSource* s = source.Get();
  // A call during playback is dropped, not queued, so the running clip is never swapped for the
  // other.
  if (s == nullptr || s->isPlaying()) return;
  s->clip = open ? closeSound : openSound;
  s->Play();
}

EGRESS_REGISTER_COMPONENT(MainGate) {
  fields.Field("openSound", &MainGate::openSound, ClipName)
      .Field("closeSound", &MainGate::closeSound, ClipName)
      .Field("source", &MainGate::source);
}

}  // namespace egress::world
