/*
 * Drives a whole App frame by frame and checks the audio through the recording backend, which
 * notes every start, stop and pause. The fixture writes a sound table and a door template, then
 * instantiates one door whose AudioSource most tests use. Time moves only through Step and RunFor,
 * so clip lengths can be checked to the frame. Tests look at voices() for what is sounding now and
 * at rec for what has happened so far.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/engine/tests/TestSupport.h"

namespace egress::testing {
namespace {

using ::testing::AnyOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Has no exact binary form, so sixty of them need not add up to exactly 1; the system's tolerance
// is what makes the frame counts below hold.
constexpr double Frame = 1.0 / 60.0;

// The lengths are round fractions of a second so that tests can count frames: 1.0 is 60 frames and
// 0.5 is 30.
constexpr const char* AudioFile = R"({
  "clips": {"doorOpen": {"length": 1.0}, "step1": {"length": 0.4}, "step2": {"length": 0.4},
            "music": {"length": 10.0}, "trap1": {"length": 0.5}, "trap2": {"length": 0.5}},
  "soundGroups": {"TrapSnap": {"clips": ["trap1", "trap2"], "volume": 0.8}}})";

constexpr const char* DoorTemplate = R"({"template": "Door", "object": {
  "name": "Door", "components": [{"type": "AudioSource", "clip": "doorOpen", "volume": 0.5,
                                   "spatialBlend": 1}]}})";

// Member order matters: Options writes into dir while app is being built, and audio and rec are
// taken from app. The files must exist before the AudioSystem is made, since it reads its table
// then. rec refers to the first backend and is valid only until SetBackend replaces it.
class AudioTest : public ::testing::Test {
 protected:
  AudioTest() : app(Options()), audio(app.Service<AudioSystem>()), rec(*audio.recorder()) {
    app.log().StartCapture();
    door = app.Instantiate("Door", {3, 0, 4}, {});
    source = door->GetComponent<AudioSource>();
  }
  AppOptions Options() {
    dir.Write("levels/audio.json", AudioFile);
    dir.Write("levels/templates/Door.json", DoorTemplate);
    return TestOptions(dir);
  }
  TempDir dir;
  App app;
  AudioSystem& audio;
  RecordingAudioBackend& rec;
  GameObject* door;
  AudioSource* source;
};

TEST_F(AudioTest, TheRecorderKeepsWhatPlayedWhereAndHowLoud) {
  // Moves the clock off zero, so that the recorded time below can be told from a default.
  app.Step(Frame);
  source->Play();
  source->PlayOneShot("step2", 0.6f);
  audio.PlaySoundGroup("TrapSnap", {1, 2, 3});
  ASSERT_EQ(rec.played.size(), 3u);

  const PlayedSound& clip = rec.played[0];
  EXPECT_EQ(clip.clip, "doorOpen");
  EXPECT_EQ(clip.source, "Door");
  EXPECT_EQ(clip.volume, 0.5f);
  EXPECT_EQ(clip.position, Vector3(3, 0, 4));
  EXPECT_TRUE(clip.spatial);
  EXPECT_FALSE(clip.oneShot);
  EXPECT_NEAR(clip.time, Frame, 1e-12);

  const PlayedSound& step = rec.played[1];
  EXPECT_EQ(step.clip, "step2");
  EXPECT_EQ(step.volume, 0.5f * 0.6f) << "the source's volume times the call's";
  EXPECT_TRUE(step.oneShot);

  const PlayedSound& trap = rec.played[2];
  EXPECT_EQ(trap.group, "TrapSnap");
  EXPECT_THAT(trap.clip, AnyOf("trap1", "trap2"));
  // A group sound belongs to no AudioSource, so there is no object name to record.
  EXPECT_EQ(trap.source, "");
  EXPECT_EQ(trap.volume, 0.8f);
  EXPECT_EQ(trap.position, Vector3(1, 2, 3));
  EXPECT_TRUE(trap.spatial);
}

TEST_F(AudioTest, AClipEndsOnTheFrameItsLengthHasPassedUnlessItLoops) {
  source->Play();
  // Takes 59 steps. The voice was started before the first step, so it has played 59/60 s here and
  // the next step completes its second.
  for (int frame = 1; frame < 60; ++frame)
    app.Step(Frame);
  EXPECT_TRUE(source->isPlaying());
  app.Step(Frame);
  EXPECT_FALSE(source->isPlaying());
  ASSERT_EQ(rec.stopped.size(), 1u);
  EXPECT_TRUE(rec.stopped[0].finished);
  EXPECT_NEAR(rec.stopped[0].time, 1.0, 1e-9);

  source->loop = true;
  source->Play();
  // Three and a half times the clip's length: it wraps three times, and the count of stops below
  // shows that wrapping is not reported as an ending.
  app.RunFor(3.5, Frame);
  EXPECT_TRUE(source->isPlaying());
  source->Stop();
  EXPECT_FALSE(source->isPlaying());
  ASSERT_EQ(rec.stopped.size(), 2u);
  EXPECT_FALSE(rec.stopped[1].finished);
}

TEST_F(AudioTest, PlayRestartsTheClipAndStopEndsTheSoundsPlayedOnceToo) {
  source->Play();
  app.RunFor(0.5, Frame);
  source->Play();
  EXPECT_EQ(audio.voices().size(), 1u);
  ASSERT_EQ(rec.stopped.size(), 1u) << "the first play of the clip made way";
  // 1.25 s after the first play but only 0.75 s after the second, so only a restarted clip is
  // still sounding.
  app.RunFor(0.75, Frame);
  EXPECT_TRUE(source->isPlaying()) << "restarted: a full second from the second play";

  source->Stop();
  source->PlayOneShot("step1");
  EXPECT_TRUE(source->isPlaying()) << "a sound played once counts as playing";
  source->PlayOneShot("step2");
  source->Stop();
  EXPECT_FALSE(source->isPlaying());
  EXPECT_TRUE(audio.voices().empty());
}

TEST_F(AudioTest, ThePausedListenerHoldsEverySoundUntilItResumes) {
  source->Play();  // 1 s
  app.RunFor(0.5, Frame);
  audio.SetListenerPaused(true);
  // Asking during the pause adds the voice at once, but its time stands still with the others.
  audio.PlaySoundGroup("TrapSnap", {});  // 0.5 s, asked for during the pause
  app.RunFor(5.0, Frame);
  EXPECT_TRUE(source->isPlaying());
  EXPECT_EQ(audio.voices().size(), 2u);
  EXPECT_EQ(rec.played.size(), 2u) << "recorded when asked for";

  audio.SetListenerPaused(false);
  // The clip had half a second left and the group sound its whole half second, so both end within
  // these 30 frames. Had the five paused seconds counted, both would have been gone before the
  // resume.
  app.RunFor(0.5, Frame);
  EXPECT_FALSE(source->isPlaying());
  EXPECT_TRUE(audio.voices().empty());
  EXPECT_THAT(rec.pauses, ElementsAre(true, false));
}

TEST_F(AudioTest, SoundsFollowTheirSourcesObjectAndVolume) {
  source->loop = true;
  source->Play();
  door->transform().set_position({10, 1, 0});
  source->volume = 0.2f;
  // Changes to the object and the source reach the voice in the frame's Render phase, so one step
  // is needed before looking.
  app.Step(Frame);
  ASSERT_EQ(audio.voices().size(), 1u);
  EXPECT_EQ(audio.voices()[0].position, Vector3(10, 1, 0));
  EXPECT_EQ(audio.voices()[0].volume, 0.2f);
}

TEST_F(AudioTest, SwitchingTheSourceOffStopsItAndPlayOnAwakePlaysOnEveryEnable) {
  source->loop = true;
  source->Play();
  source->set_enabled(false);
  EXPECT_FALSE(source->isPlaying());
  source->playOnAwake = true;
  source->set_enabled(true);
  EXPECT_TRUE(source->isPlaying());
  door->SetActive(false);
  EXPECT_FALSE(source->isPlaying());
  door->SetActive(true);
  EXPECT_TRUE(source->isPlaying());
  // Destroying the door silences it at once, with no step in between.
  app.Destroy(door);
  EXPECT_TRUE(audio.voices().empty());
  // Three plays: the explicit one, enabling the source and reactivating the door. Three stops:
  // disabling the source, deactivating the door and destroying it.
  EXPECT_EQ(rec.played.size(), 3u);
  EXPECT_EQ(rec.stopped.size(), 3u);
}

TEST_F(AudioTest, PlaysThatCannotHappenAreRefusedWithAWarning) {
  source->clip.clear();
  source->Play();
  source->set_enabled(false);
  // This names its own clip, so the emptied clip field is no obstacle; it is refused because the
  // source is disabled.
  source->PlayOneShot("step1");
  EXPECT_EQ(audio.PlaySoundGroup("Typo", {}), 0u);
  EXPECT_TRUE(rec.played.empty());
  EXPECT_TRUE(app.log().Contains("AudioSource on 'Door' cannot play: no clip"));
  EXPECT_TRUE(app.log().Contains("AudioSource on 'Door' cannot play: disabled"));
  EXPECT_TRUE(app.log().Contains("Unknown sound group 'Typo'"));
}

TEST_F(AudioTest, SoundGroupDrawsRepeatWithTheSeedAndUseEveryClip) {
  // Seeds the device, then lists the clips of 20 draws. Each App has its own AudioSystem and
  // generator, so equal lists show that the seed alone decides the draws.
  auto draws = [](App& device) {
    AudioSystem& a = device.Service<AudioSystem>();
    a.SetSeed(7);
    a.recorder()->Clear();
    std::vector<std::string> clips;
    for (int i = 0; i < 20; ++i) {
      a.PlaySoundGroup("TrapSnap", {});
      clips.push_back(a.recorder()->played.back().clip);
    }
    return clips;
  };
  App other(TestOptions(dir, "other"));
  std::vector<std::string> mine = draws(app);
  EXPECT_EQ(mine, draws(other));
  auto firsts = std::count(mine.begin(), mine.end(), "trap1");
  // With two clips in the group, a count strictly between 0 and 20 means that each was drawn at
  // least once.
  EXPECT_GT(firsts, 0);
  EXPECT_LT(firsts, 20) << "both clips are drawn";
}

TEST_F(AudioTest, TheListenerIsTheFirstEnabledOne) {
  EXPECT_EQ(audio.listener(), nullptr);
  auto* off = app.CreateObject("Old")->AddComponent<AudioListener>();
  off->set_enabled(false);
  auto* ears = app.CreateObject("Main Camera")->AddComponent<AudioListener>();
  EXPECT_EQ(audio.listener(), ears);
  // The one kept goes: the next one is found.
  off->set_enabled(true);
  // The older listener is enabled again but does not take over, because listener() searches only
  // once the kept one drops out.
  EXPECT_EQ(audio.listener(), ears) << "kept while it stays enabled";
  // Deactivates the object, not the component; either is enough to lose the place.
  ears->gameObject().SetActive(false);
  EXPECT_EQ(audio.listener(), off);
  app.Destroy(&off->gameObject());
  app.Step(0.02);
  EXPECT_EQ(audio.listener(), nullptr);
}

TEST_F(AudioTest, AMixerInstalledLateIsToldWhatIsAlreadySounding) {
  source->loop = true;
  source->Play();
  audio.SetListenerPaused(true);
  auto mixer = std::make_unique<RecordingAudioBackend>();
  // Taken before the move. The object itself stays where it is and audio then owns it, so the
  // reference remains good. From here on rec must not be used.
  RecordingAudioBackend& late = *mixer;
  audio.SetBackend(std::move(mixer));
  // Started during the pause, the voice still has to be announced, and the pause after it, so that
  // the newcomer ends up holding it too.
  ASSERT_EQ(late.played.size(), 1u);
  EXPECT_EQ(late.played[0].clip, "doorOpen");
  EXPECT_THAT(late.pauses, ElementsAre(true));
}

}  // namespace
}  // namespace egress::testing
