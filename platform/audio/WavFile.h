#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace egress {

// What the header of a PCM WAV file says: enough to know how long it plays and whether a
// mixer can take it, without reading the samples.
struct WavInfo {
  int channels = 0;
  int sampleRate = 0;     // frames per second
  int bitsPerSample = 0;  // 8 or 16
  uint32_t frames = 0;
  double Seconds() const { return sampleRate > 0 ? double(frames) / sampleRate : 0; }
};

// The header of a WAV file; nothing (and `why`) when it is not a readable PCM WAV file.
std::optional<WavInfo> ReadWavInfo(const std::filesystem::path& file, std::string* why = nullptr);

}  // namespace egress
