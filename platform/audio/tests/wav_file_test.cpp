/*
 * Builds WAV files byte by byte and checks the length that ReadWavInfo works out, or the exact
 * reason it gives for refusing. The small helpers each return one piece as a string, so a case is
 * written by joining chunks in the order under test. Each case is written to a temporary file and
 * read back through the real file path.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/audio/WavFile.h"
#include "platform/engine/tests/TestSupport.h"

namespace egress::testing {
namespace {

// Lowest byte first, as WAV stores its numbers: 16 becomes 16, 0, 0, 0.
std::string Le32(uint32_t v) {
  return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}
std::string Le16(uint16_t v) {
  return {char(v), char(v >> 8)};
}
std::string Format(uint16_t code, uint16_t channels, uint32_t rate, uint16_t bits) {
  // Bytes in one frame, all channels together: 16-bit mono gives 2, and so does 8-bit stereo.
  uint16_t block = uint16_t(channels * bits / 8);
  return "fmt " + Le32(16) + Le16(code) + Le16(channels) + Le32(rate) + Le32(rate * block) +
         Le16(block) + Le16(bits);
}
std::string Riff(const std::string& chunks) {
  // The stated size covers the four letters of WAVE as well as the chunks.
  return "RIFF" + Le32(uint32_t(4 + chunks.size())) + "WAVE" + chunks;
}
std::string Data(uint32_t bytes) {
  return "data" + Le32(bytes) + std::string(bytes, '\0');
}

struct WavCase {
  const char* name;
  std::string bytes;
  double seconds;   // < 0: refused
  const char* why;  // when refused
};

class WavHeaders : public ::testing::TestWithParam<WavCase> {};

TEST_P(WavHeaders, SayHowLongTheSoundPlaysOrWhyNot) {
  TempDir dir;
  std::string why;
  auto info = ReadWavInfo(dir.Write("clip.wav", GetParam().bytes), &why);
  if (GetParam().seconds < 0) {
    EXPECT_FALSE(info);
    EXPECT_EQ(why, GetParam().why);
  } else {
    ASSERT_TRUE(info) << why;
    EXPECT_DOUBLE_EQ(info->Seconds(), GetParam().seconds);
  }
}

// The lengths follow from bytes, frame size and rate. Mono16: 22050 bytes at 2 a frame are 11025
// frames, half a second at 22050. Stereo8: 2000 frames at 8000 make 0.25. ListChunkFirst: 100
// frames at 1000 make 0.1, found only if the padding byte is skipped. DataFirst is refused
// although a good format follows, since reading stops at the samples.
INSTANTIATE_TEST_SUITE_P(
    Files, WavHeaders,
    ::testing::Values(
        WavCase{"Mono16", Riff(Format(1, 1, 22050, 16) + Data(22050)), 0.5, ""},
        WavCase{"Stereo8", Riff(Format(1, 2, 8000, 8) + Data(4000)), 0.25, ""},
        // An odd-sized chunk before the samples is padded to an even size.
        WavCase{"ListChunkFirst",
                Riff(Format(1, 1, 1000, 16) + "LIST" + Le32(3) + "abc" + std::string(1, '\0') +
                     Data(200)),
                0.1, ""},
        WavCase{"NotRiff", "ID3 tags and more", -1, "is not a WAV file (no RIFF/WAVE header)"},
        WavCase{"Float", Riff(Format(3, 1, 22050, 32) + Data(8)), -1, "is not PCM"},
        WavCase{"TwentyFourBits", Riff(Format(1, 1, 22050, 24) + Data(6)), -1,
                "has a format a mixer cannot take (channels, rate or sample size)"},
        WavCase{"DataFirst", Riff(Data(4) + Format(1, 1, 22050, 16)), -1,
                "has its samples before its format"},
        WavCase{"NoSamples", Riff(Format(1, 1, 22050, 16)), -1, "has no samples (no data chunk)"},
        WavCase{"ShortFormat", Riff("fmt " + Le32(4) + "abcd"), -1, "has a short format chunk"}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(WavFile, AMissingFileIsNamedSo) {
  TempDir dir;
  std::string why;
  // The reason carries no path, so a caller that reports it has to add the file's name.
  EXPECT_FALSE(ReadWavInfo(dir.path() / "absent.wav", &why));
  EXPECT_EQ(why, "does not exist");
}

}  // namespace
}  // namespace egress::testing
