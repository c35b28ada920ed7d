/*
 * Opens an SDL audio device and keeps its queue filled from an AudioMixer, and loads WAV files as
 * the mono clips that mixer plays. No callback pulls the sound: Pump has to be called again before
 * the queued frames run out, or the output falls silent.
 */
#include "client/AudioOutput.h"

#include <SDL.h>

#include <algorithm>

namespace egress::client {

namespace {
constexpr int WantedRate = 48000;
constexpr int Channels = 2;
}  // namespace

std::unique_ptr<AudioOutput> AudioOutput::Open(std::string& why) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    why = std::string("SDL's audio does not start: ") + SDL_GetError();
    return nullptr;
  }
  SDL_AudioSpec want{}, have{};
  want.freq = WantedRate;
  want.format = AUDIO_F32SYS;
  want.channels = Channels;
  want.samples = 1024;
  // With no callback set, the device takes its sound from SDL_QueueAudio. Allowing no changes
  // makes SDL convert to the wanted format where the hardware differs, so Pump can rely on stereo
  // floats.
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device == 0) {
    why = std::string("no audio device opens: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  // SDL opens devices paused; nothing queued would play without this.
  SDL_PauseAudioDevice(device, 0);
  return std::unique_ptr<AudioOutput>(new AudioOutput(device, have.freq));
}

AudioOutput::~AudioOutput() {
  SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::string AudioOutput::driver() const {
  const char* name = SDL_GetCurrentAudioDriver();
  return name ? name : "none";
}

void AudioOutput::Pump(AudioMixer& mixer) {
  const size_t frameBytes = sizeof(float) * Channels;
  const size_t queued = SDL_GetQueuedAudioSize(device_) / frameBytes;
  // Only the shortfall is mixed: with 4800 frames wanted and 3000 queued, 1800 are added.
  const size_t wanted = static_cast<size_t>(Latency * sampleRate_);
  if (queued >= wanted) return;
  const size_t frames = wanted - queued;
  // Zeroed first because Mix adds to what is there; with no voices or a paused listener, silence
  // is queued.
  buffer_.assign(frames * Channels, 0.0f);
  mixer.Mix(buffer_.data(), frames);
  // Several loud voices can sum beyond the -1..1 range.
  for (float& s : buffer_)
    s = std::clamp(s, -1.0f, 1.0f);
  SDL_QueueAudio(device_, buffer_.data(), static_cast<Uint32>(buffer_.size() * sizeof(float)));
}

std::shared_ptr<const ClipSamples> LoadClip(const std::filesystem::path& file, std::string& why) {
  SDL_AudioSpec spec{};
  Uint8* data = nullptr;
  Uint32 bytes = 0;
  if (!SDL_LoadWAV(file.string().c_str(), &spec, &data, &bytes)) {
    why = file.string() + ": " + SDL_GetError();
    return nullptr;
  }
  auto clip = std::make_shared<ClipSamples>();
  clip->sampleRate = spec.freq;
  const int channels = std::max<int>(1, spec.channels);
  const bool sixteen = spec.format == AUDIO_S16LSB;
  if (!sixteen && spec.format != AUDIO_U8) {
    SDL_FreeWAV(data);
    why = file.string() + ": not 8- or 16-bit PCM";
    return nullptr;
  }
  const size_t width = sixteen ? 2 : 1;
  // Whole division drops an incomplete frame at the end of the data.
  const size_t frames = bytes / (width * static_cast<size_t>(channels));
  clip->samples.resize(frames);
  for (size_t f = 0; f < frames; ++f) {
    float sum = 0;
    for (int c = 0; c < channels; ++c) {
      const Uint8* at = data + (f * static_cast<size_t>(channels) + static_cast<size_t>(c)) * width;
      // Bytes 0x00 0x80 make -32768, hence -1.0; an 8-bit sample is unsigned with silence at 128,
      // so 0 gives -1.0.
      sum += sixteen ? static_cast<float>(static_cast<int16_t>(at[0] | (at[1] << 8))) / 32768.0f
                     : (static_cast<float>(at[0]) - 128.0f) / 128.0f;
    }
    // The average, unlike the sum, stays in range: 0.75 and 0.75 give 0.75.
    clip->samples[f] = sum / static_cast<float>(channels);
  }
  SDL_FreeWAV(data);
  return clip;
}

}  // namespace egress::client
