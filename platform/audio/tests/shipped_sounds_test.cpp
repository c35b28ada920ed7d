// The game's own sound table: every group the game plays is there, and headless the
// recorder hears each one for as long as its file plays.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/audio/AudioSystem.h"
#include "platform/audio/WavFile.h"
#include "platform/engine/tests/TestSupport.h"

namespace egress::testing {
namespace {

// The groups the game's components play at a point, and the clips its audio sources play.
constexpr const char* Groups[] = {"PickUp",     "PlayerCaught",  "PlayerHurt", "TrapSnap",
                                  "WoodBreak",  "DoorOpen",      "DoorClose",  "DoorLocked",
                                  "DrawerOpen", "DrawerClose",   "Breath",     "DangerClose",
                                  "Footsteps",  "WaterFootsteps"};

class ShippedSounds : public ::testing::Test {
 protected:
  ShippedSounds() : app(Options()), audio(app.Service<AudioSystem>()) {}
  AppOptions Options() {
    AppOptions o = TestOptions(dir);
    o.levelsDirectory = std::filesystem::path(EGRESS_SOURCE_DIR) / "levels";
    return o;
  }
  TempDir dir;
  App app;
  AudioSystem& audio;
};

TEST_F(ShippedSounds, EveryGroupPlaysAClipAsLongAsItsFile) {
  RecordingAudioBackend& rec = *audio.recorder();
  for (const char* group : Groups) {
    SCOPED_TRACE(group);
    rec.Clear();
    ASSERT_NE(audio.PlaySoundGroup(group, {1, 0, 2}), 0u);
    ASSERT_EQ(rec.played.size(), 1u);
    EXPECT_EQ(rec.played[0].group, group);
    const AudioClip* clip = audio.library().FindClip(rec.played[0].clip);
    ASSERT_NE(clip, nullptr);
    auto wav = ReadWavInfo(app.LevelsDirectory() / clip->file);
    ASSERT_TRUE(wav) << clip->file;
    EXPECT_NEAR(wav->Seconds(), clip->length, 0.01);
    double start = app.Time().time;
    while (rec.stopped.empty() && app.Time().time - start < 5)
      app.Step(1.0 / 60);
    ASSERT_EQ(rec.stopped.size(), 1u);
    EXPECT_TRUE(rec.stopped[0].finished);
    EXPECT_NEAR(rec.stopped[0].time - rec.played[0].time, clip->length, 1.0 / 30);
  }
}

TEST_F(ShippedSounds, EveryClipIsAFileOfItsLength) {
  EXPECT_THAT(audio.library().problems(), ::testing::IsEmpty());
  EXPECT_THAT(audio.library().CheckFiles(app.LevelsDirectory()), ::testing::IsEmpty());
}

}  // namespace
}  // namespace egress::testing
