/*
 * Mixes the audio system's voices into one stereo buffer, with an entry per voice id that
 * remembers where its clip is being read and how loud it is. Voice and listener events only set up
 * entries and their target gains; Mix reads the samples, moves the cursors on and brings each gain
 * to its target. An entry that has run out stays, silent, until VoiceStopped erases it. Nothing
 * here locks, so events and Mix must not overlap on different threads.
 */
#include "client/AudioMixer.h"

#include <algorithm>
#include <cmath>

namespace egress::client {

StereoGain PlaceSound(Vector3 source, float spatialBlend, float minDistance, float maxDistance,
                      Vector3 listener, Quaternion listenerRotation) {
  const float blend = std::clamp(spatialBlend, 0.0f, 1.0f);
  const Vector3 to = source - listener;
  const float distance = to.Magnitude();
  float placed = 1;
  if (distance > maxDistance)
    placed = 0;
  else if (distance > minDistance)
    placed = std::max(minDistance, 1e-3f) / distance;
  // Left of the listener is negative; a sound at the listener's own place is central.
  const float side =
      distance > 1e-4f ? Vector3::Dot(to / distance, listenerRotation * Vector3::Right()) : 0;
  // Fully placed, 4 m to the right with minDistance 1: placed is 0.25 and pan 1, so left is 0 and
  // right 0.25. At blend 0.5, loudness is 0.625 and pan 0.5: left 0.3125, right 0.625.
  const float pan = side * blend;
  const float loudness = (1 - blend) + blend * placed;
  return {loudness * std::min(1.0f, 1 - pan), loudness * std::min(1.0f, 1 + pan)};
}

AudioMixer::AudioMixer(int sampleRate, ClipSource clips)
    : sampleRate_(sampleRate), clips_(std::move(clips)) {}

StereoGain AudioMixer::TargetOf(const Playing& p) const {
  const StereoGain g =
      PlaceSound(p.position, p.spatialBlend, p.minDistance, p.maxDistance, listener_, rotation_);
  return {g.left * p.volume, g.right * p.volume};
}

void AudioMixer::VoiceStarted(const Voice& voice) {
  Playing p;
  p.clip = clips_ ? clips_(voice.clip) : nullptr;
  // A voice turned away here gets no entry, so later changes and its stop find nothing to do. An
  // empty clip must not pass: MixOne takes the cursor modulo its size.
  if (!p.clip || p.clip->samples.empty() || p.clip->sampleRate <= 0) return;
  p.loop = voice.loop;
  p.volume = std::clamp(voice.volume, 0.0f, 1.0f);
  p.spatialBlend = voice.spatialBlend;
  p.minDistance = voice.minDistance;
  p.maxDistance = voice.maxDistance;
  p.position = voice.position;
  // A late mixer picks a looping sound up where the audio system has it.
  p.cursor = std::fmod(voice.played, std::max(1e-9, voice.length)) * p.clip->sampleRate;
  // Gain starts equal to target, so a new voice sounds at its level from the first frame instead
  // of gliding up from zero.
  p.gain = p.target = TargetOf(p);
  playing_[voice.id] = std::move(p);
}

void AudioMixer::VoiceChanged(const Voice& voice) {
  auto it = playing_.find(voice.id);
  if (it == playing_.end()) return;
  it->second.position = voice.position;
  it->second.volume = std::clamp(voice.volume, 0.0f, 1.0f);
  // Only the target moves; MixOne needs the old gain to glide from.
  it->second.target = TargetOf(it->second);
}

void AudioMixer::VoiceStopped(const Voice& voice, bool /*finished*/) {
  playing_.erase(voice.id);
}

void AudioMixer::ListenerPaused(bool paused) {
  paused_ = paused;
}

void AudioMixer::ListenerMoved(Vector3 position, Quaternion rotation) {
  listener_ = position;
  rotation_ = rotation;
  for (auto& [id, p] : playing_)
    p.target = TargetOf(p);
}

size_t AudioMixer::sounding() const {
  return static_cast<size_t>(std::count_if(playing_.begin(), playing_.end(),
                                           [](const auto& e) { return !e.second.ended; }));
}

void AudioMixer::Mix(float* out, size_t frames) {
  if (paused_ || frames == 0) return;
  for (auto& [id, p] : playing_)
    if (!p.ended) MixOne(p, out, frames);
}

// Linear interpolation between the clip's samples at its own rate; the gain glides from
// what it was to what it should be over the call.
void AudioMixer::MixOne(Playing& p, float* out, size_t frames) const {
  const std::vector<float>& s = p.clip->samples;
  const double size = static_cast<double>(s.size());
  // Clip samples per output frame: a 22050 Hz clip mixed at 44100 Hz advances by 0.5.
  const double step = static_cast<double>(p.clip->sampleRate) / sampleRate_;
  const float n = static_cast<float>(frames);
  const StereoGain from = p.gain, to = p.target;
  for (size_t i = 0; i < frames; ++i) {
    if (p.cursor >= size) {
      if (!p.loop) {
        p.ended = true;
        break;
      }
      // The fraction past the end is kept, so a loop stays in time: of 100 samples, cursor 100.5
      // becomes 0.5.
      p.cursor = std::fmod(p.cursor, size);
    }
    const size_t at = static_cast<size_t>(p.cursor);
    const float frac = static_cast<float>(p.cursor - static_cast<double>(at));
    // The last sample blends into the first in a loop and holds its own value otherwise, so no
    // read passes the end.
    const size_t next = at + 1 < s.size() ? at + 1 : (p.loop ? 0 : at);
    const float sample = s[at] + (s[next] - s[at]) * frac;
    const float t = static_cast<float>(i + 1) / n;
    out[2 * i] += sample * (from.left + (to.left - from.left) * t);
    out[2 * i + 1] += sample * (from.right + (to.right - from.right) * t);
    p.cursor += step;
  }
  p.gain = to;
}

}  // namespace egress::client
