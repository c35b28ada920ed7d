/*
 * Turns a source's settings into a Voice and hands it to the device's AudioSystem. Play and
 * PlayOneShot both go through Begin, but only Play keeps the returned id, with 0 meaning none.
 * Enabling may start the clip, and disabling stops everything the source plays.
 */
#include "platform/audio/AudioSource.h"

#include <algorithm>

#include "platform/audio/AudioSystem.h"
#include "platform/audio/SoundNames.h"
#include "platform/engine/App.h"
#include "platform/engine/ComponentRegistry.h"

namespace egress {

AudioSystem& AudioSource::Audio() const {
  return app().Service<AudioSystem>();
}

void AudioSource::Play() {
  // Playing again restarts the clip; one-shots in progress are not stopped here.
  if (clipVoice_ != 0) Audio().Stop(clipVoice_);
  clipVoice_ = Begin(clip, 1, false);
}

void AudioSource::Stop() {
  clipVoice_ = 0;
  // Nothing can be playing before the device's audio exists (a source torn down unused).
  if (auto* audio = app().FindService<AudioSystem>()) audio->StopAllOf(*this);
}

void AudioSource::PlayOneShot(const std::string& oneShotClip, float volumeScale) {
  Begin(oneShotClip, volumeScale, true);
}

bool AudioSource::isPlaying() const {
  auto* audio = app().FindService<AudioSystem>();
  return audio && audio->IsPlaying(*this);
}

uint64_t AudioSource::Begin(const std::string& name, float volumeScale, bool oneShot) {
  // An empty name is tested first, so a disabled source without a clip reports "no clip".
  std::string refused = name.empty() ? "no clip" : !isActiveAndEnabled() ? "disabled" : "";
  if (!refused.empty()) {
    log().Warning("AudioSource on '" + gameObject().Path() + "' cannot play: " + refused);
    return 0;
  }
  Voice v;
  v.clip = name;
  v.source = gameObject().Path();
  v.owner = this;
  v.oneShot = oneShot;
  // A one-shot ignores the source's loop setting.
  v.loop = loop && !oneShot;
  v.volumeScale = std::clamp(volumeScale, 0.0f, 1.0f);
  // Both factors are clamped before multiplying: volume 0.5 with a scale of 3 gives 0.5.
  v.volume = std::clamp(volume, 0.0f, 1.0f) * v.volumeScale;
  v.spatialBlend = spatialBlend;
  v.minDistance = minDistance;
  v.maxDistance = maxDistance;
  v.position = transform().position();
  // An unknown clip still starts, with the library's fallback length.
  v.length = Audio().library().LengthOf(name);
  return Audio().Start(std::move(v));
}

void AudioSource::OnEnable() {
  if (playOnAwake) Play();
}

void AudioSource::OnDisable() {
  Stop();
}

EGRESS_REGISTER_COMPONENT(AudioSource) {
  fields.Field("clip", &AudioSource::clip, ClipName)
      .Field("volume", &AudioSource::volume, 0, 1)
      .Field("loop", &AudioSource::loop)
      .Field("playOnAwake", &AudioSource::playOnAwake)
      .Field("spatialBlend", &AudioSource::spatialBlend, 0, 1)
      .Field("minDistance", &AudioSource::minDistance, 0, 1e5)
      .Field("maxDistance", &AudioSource::maxDistance, 0, 1e5);
}

}  // namespace egress
