#pragma once

#include <cstdint>
#include <string>

#include "platform/engine/Component.h"

namespace egress {

class AudioSystem;

// A place on an object that plays sounds: its own clip (Play, Stop, optionally looping)
// and any number of sounds played once beside it (PlayOneShot). Its sounds follow the
// object and its volume. Disabling the source (or its object) stops them.
//   {"type": "AudioSource", "clip": "doorOpen", "volume": 1, "loop": false,
//    "playOnAwake": false, "spatialBlend": 1, "minDistance": 1, "maxDistance": 500}
class AudioSource : public Component {
 public:
  std::string clip;
  float volume = 1;  // 0..1
  bool loop = false;
  bool playOnAwake = false;  // play the clip each time the source is enabled
  float spatialBlend = 0;    // 0: flat, 1: fully placed in the world
  float minDistance = 1;     // metres
  float maxDistance = 500;   // metres

  // Plays the clip from its start (stopping the previous play of it).
  void Play();
  // Stops the clip and every sound played once on this source.
  void Stop();
  void PlayOneShot(const std::string& oneShotClip, float volumeScale = 1);
  // True while the clip or a sound played once is sounding (a paused listener holds them,
  // it does not end them).
  bool isPlaying() const;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  AudioSystem& Audio() const;
  uint64_t Begin(const std::string& name, float volumeScale, bool oneShot);
  uint64_t clipVoice_ = 0;
};

}  // namespace egress
