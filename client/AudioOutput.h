#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "client/AudioMixer.h"

namespace egress::client {

// SDL's audio device, fed from the main thread: each frame tops the device's queue up to
// a little more than a frame of mixed sound, so nothing is shared with SDL's audio thread.
class AudioOutput {
 public:
  // Seconds of sound kept queued: two frames at 60 frames per second and some slack.
  static constexpr double Latency = 0.05;

  // The default output device (SDL_AUDIODRIVER may name another driver, "dummy" for none
  // at all); null with the reason when none opens.
  static std::unique_ptr<AudioOutput> Open(std::string& why);
  ~AudioOutput();
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  int sampleRate() const { return sampleRate_; }
  std::string driver() const;
  void Pump(AudioMixer& mixer);

 private:
  AudioOutput(unsigned device, int sampleRate) : device_(device), sampleRate_(sampleRate) {}
  unsigned device_;
  int sampleRate_;
  std::vector<float> buffer_;
};

// A WAV file as mono samples at its own rate (8- or 16-bit PCM, channels averaged); null
// with the reason when it cannot be read.
std::shared_ptr<const ClipSamples> LoadClip(const std::filesystem::path& file, std::string& why);

}  // namespace egress::client
