#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "platform/engine/Ref.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"

namespace egress {

class AudioSource;

// One sound being played: what the mixer needs to play it.
struct Voice {
  uint64_t id = 0;
  std::string clip;
  std::string group;   // the sound group it was drawn from, "" for none
  std::string source;  // path of the audio source's object, "" for a sound at a point
  Ref<AudioSource> owner;
  float volumeScale = 1;  // of the play-once call or the group
  float volume = 1;       // heard: the source's volume (or 1) times volumeScale
  bool loop = false;
  bool oneShot = false;     // played once beside the source's own clip
  float spatialBlend = 1;   // 0: flat, 1: fully placed in the world
  float minDistance = 1;    // metres
  float maxDistance = 500;  // metres
  Vector3 position;         // now, in the world
  double length = 1;        // seconds of the clip
  double played = 0;        // seconds of the clip played; stands still while paused
  double startedAt = 0;     // game time
  double endedAt = 0;       // game time; set when it stops
  int64_t bornFrame = 0;
};

// What plays the voices: the window client's mixer, or a recorder in headless runs.
class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual void VoiceStarted(const Voice& voice) = 0;
  // Its position or volume changed.
  virtual void VoiceChanged(const Voice& /*voice*/) {}
  // finished: it reached its end; otherwise it was stopped.
  virtual void VoiceStopped(const Voice& voice, bool finished) = 0;
  virtual void ListenerPaused(bool /*paused*/) {}
  virtual void ListenerMoved(Vector3 /*position*/, Quaternion /*rotation*/) {}
};

// One play, as the recorder keeps it.
struct PlayedSound {
  std::string clip;
  std::string group;
  std::string source;
  float volume = 1;
  Vector3 position;
  bool spatial = false;  // spatialBlend above 0
  bool loop = false;
  bool oneShot = false;
  double time = 0;
};

struct StoppedSound {
  std::string clip;
  std::string source;
  bool finished = false;
  double time = 0;
};

// The headless mixer: plays nothing and keeps what it was asked to play, where and how
// loud, for tests and tools. It keeps the newest MaximumEntries of each kind.
class RecordingAudioBackend : public AudioBackend {
 public:
  static constexpr size_t MaximumEntries = 10000;

  void VoiceStarted(const Voice& voice) override;
  void VoiceStopped(const Voice& voice, bool finished) override;
  void ListenerPaused(bool paused) override;

  void Clear();

  std::deque<PlayedSound> played;
  std::deque<StoppedSound> stopped;
  std::deque<bool> pauses;
};

}  // namespace egress
