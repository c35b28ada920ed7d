#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/audio/AudioBackend.h"

namespace egress::client {

// A clip as the mixer plays it: mono samples in -1..1 at the clip's own rate.
struct ClipSamples {
  int sampleRate = 0;
  std::vector<float> samples;
};

// How loud a sound is in each ear.
struct StereoGain {
  float left = 0, right = 0;
};

// Where a sound is heard from: full volume up to minDistance, falling as minDistance over
// the distance beyond it, silent past maxDistance; panned by the side of the listener it
// is on (straight ahead or behind: both ears alike, fully to one side: that ear alone).
// spatialBlend 0 is a flat sound (both ears at full volume wherever it is), 1 fully placed.
StereoGain PlaceSound(Vector3 source, float spatialBlend, float minDistance, float maxDistance,
                      Vector3 listener, Quaternion listenerRotation);

// The window's mixer: the audio system's voices turned into stereo samples, placed
// around the listener. The device pulls them with Mix; nothing here touches a device, so
// a test mixes a known voice and reads the buffer.
class AudioMixer : public AudioBackend {
 public:
  // A clip's samples by name; null for a clip that cannot be played (it stays silent).
  using ClipSource = std::function<std::shared_ptr<const ClipSamples>(const std::string& clip)>;

  AudioMixer(int sampleRate, ClipSource clips);

  void VoiceStarted(const Voice& voice) override;
  void VoiceChanged(const Voice& voice) override;
  void VoiceStopped(const Voice& voice, bool finished) override;
  void ListenerPaused(bool paused) override;
  void ListenerMoved(Vector3 position, Quaternion rotation) override;

  // Adds `frames` frames of interleaved stereo (left, right) to `out` and moves every
  // voice on; a paused listener adds nothing and holds them. A voice whose gain changed
  // glides to it over one call instead of jumping (no clicks).
  void Mix(float* out, size_t frames);
  // Voices that still have samples to play.
  size_t sounding() const;
  int sampleRate() const { return sampleRate_; }

 private:
  struct Playing {
    std::shared_ptr<const ClipSamples> clip;
    double cursor = 0;  // in the clip's samples
    bool loop = false;
    bool ended = false;
    float volume = 1, spatialBlend = 0, minDistance = 1, maxDistance = 500;
    Vector3 position;
    StereoGain gain, target;
  };
  StereoGain TargetOf(const Playing& p) const;
  void MixOne(Playing& p, float* out, size_t frames) const;

  int sampleRate_;
  ClipSource clips_;
  std::map<uint64_t, Playing> playing_;
  Vector3 listener_;
  Quaternion rotation_ = Quaternion::Identity();
  bool paused_ = false;
};

}  // namespace egress::client
