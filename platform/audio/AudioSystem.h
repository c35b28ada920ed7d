#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <string_view>
#include <vector>

#include "platform/audio/AudioBackend.h"
#include "platform/audio/AudioLibrary.h"
#include "platform/engine/Ref.h"

namespace egress {

class App;
class AudioListener;
class AudioSource;

// The sounds of one device: the clip library, the voices playing, the listener's pause
// and the backend that turns voices into sound. Reached as app.Service<AudioSystem>().
//
// Voices keep time in game seconds: one started during frame N first advances on frame
// N+1, and a clip that does not loop ends on the first frame its length has passed.
// While the listener is paused nothing advances; sounds asked for meanwhile wait and
// start with everything else when the pause ends. Once a frame (at Render, after the
// late updates have moved things) voices follow their sources' objects and volumes.
class AudioSystem {
 public:
  explicit AudioSystem(App& app);
  ~AudioSystem();
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

  // Read from levels/audio.json when the system is made.
  AudioLibrary& library() { return library_; }

  // One clip of the named group, at a point, once; 0 (and a warning) for an unknown group.
  uint64_t PlaySoundGroup(std::string_view group, Vector3 position);

  // Pausing the listener holds every sound of the device.
  void SetListenerPaused(bool paused);
  bool listenerPaused() const { return paused_; }

  // The listener of the scene: the first active, enabled AudioListener (the same one as
  // long as it stays so).
  AudioListener* listener() const;

  const std::vector<Voice>& voices() const { return voices_; }
  void SetBackend(std::unique_ptr<AudioBackend> backend);
  AudioBackend& backend() { return *backend_; }
  // The recorder when the backend is one (it is unless a mixer replaced it).
  RecordingAudioBackend* recorder() { return dynamic_cast<RecordingAudioBackend*>(backend_.get()); }
  // Group draws are repeatable: the same seed, the same sounds.
  void SetSeed(uint32_t seed) { random_.seed(seed); }

  // Used by AudioSource.
  uint64_t Start(Voice voice);
  void Stop(uint64_t id);
  void StopAllOf(const AudioSource& source);
  bool IsPlaying(const AudioSource& source) const;

 private:
  void Advance();
  void End(size_t index, bool finished);

  App& app_;
  AudioLibrary library_;
  std::unique_ptr<AudioBackend> backend_;
  std::vector<Voice> voices_;
  mutable Ref<AudioListener> listener_;
  uint64_t lastId_ = 0;
  bool paused_ = false;
  std::mt19937 random_{20240611u};
  int hook_;
};

}  // namespace egress
