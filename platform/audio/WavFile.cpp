/*
 * Walks the chunks of a WAV file until it reaches the samples, then works out the frame count from
 * that chunk's stated size without reading it. The format chunk must come first, since its
 * channels and sample size give the bytes per frame. Each failure goes through Refuse, which fills
 * the reason if the caller asked for one.
 */
#include "platform/audio/WavFile.h"

#include <array>
#include <fstream>

namespace egress {

namespace {

uint32_t Le32(const unsigned char* p) {
  // Each byte is widened before its shift; a top byte of 128 or more would overflow a signed int
  // at 24 bits.
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t Le16(const unsigned char* p) {
  return uint16_t(p[0] | p[1] << 8);
}

std::optional<WavInfo> Refuse(std::string* why, const std::string& text) {
  if (why) *why = text;
  return std::nullopt;
}

}  // namespace

// RIFF chunks one after another: "fmt " says how samples are laid out, "data" holds them.
std::optional<WavInfo> ReadWavInfo(const std::filesystem::path& file, std::string* why) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) return Refuse(why, "does not exist");
  std::ifstream in(file, std::ios::binary);
  if (!in) return Refuse(why, "cannot be read");
  std::array<unsigned char, 12> riff{};
  if (!in.read(reinterpret_cast<char*>(riff.data()), riff.size()) ||
      std::string(riff.begin(), riff.begin() + 4) != "RIFF" ||
      std::string(riff.begin() + 8, riff.end()) != "WAVE")
    return Refuse(why, "is not a WAV file (no RIFF/WAVE header)");
  WavInfo info;
  bool haveFormat = false;
  std::array<unsigned char, 8> head{};
  while (in.read(reinterpret_cast<char*>(head.data()), head.size())) {
    std::string id(head.begin(), head.begin() + 4);
    uint32_t size = Le32(head.data() + 4);
    if (id == "fmt ") {
      std::array<unsigned char, 16> fmt{};
      if (size < fmt.size() || !in.read(reinterpret_cast<char*>(fmt.data()), fmt.size()))
        return Refuse(why, "has a short format chunk");
      if (Le16(fmt.data()) != 1) return Refuse(why, "is not PCM");
      info.channels = Le16(fmt.data() + 2);
      info.sampleRate = static_cast<int>(Le32(fmt.data() + 4));
      info.bitsPerSample = Le16(fmt.data() + 14);
      // A rate too big for int turns negative in the cast above and is refused here too. These
      // checks also keep the divisor below from being zero.
      if (info.channels < 1 || info.sampleRate < 1 ||
          (info.bitsPerSample != 8 && info.bitsPerSample != 16))
        return Refuse(why, "has a format a mixer cannot take (channels, rate or sample size)");
      haveFormat = true;
      // Skips what is left of a longer format chunk: a size of 18 leaves 2 bytes, and 17 leaves 1
      // and a padding byte.
      in.seekg(size - fmt.size() + (size & 1), std::ios::cur);
    } else if (id == "data") {
      if (!haveFormat) return Refuse(why, "has its samples before its format");
      // For example 22050 bytes of 16-bit mono are 2 bytes a frame, so 11025 frames.
      info.frames = size / uint32_t(info.channels * info.bitsPerSample / 8);
      return info;
    } else {
      in.seekg(size + (size & 1), std::ios::cur);  // chunks are padded to even sizes
    }
  }
  return Refuse(why, haveFormat ? "has no samples (no data chunk)" : "has no format chunk");
}

}  // namespace egress
