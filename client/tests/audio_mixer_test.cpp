// The mixer as a function: known voices at known places around the listener, mixed into a
// buffer whose left and right levels are read back.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "client/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/engine/tests/TestSupport.h"

namespace egress::client {
namespace {

constexpr int Rate = 1000;

// A clip of one value throughout: its level in the mix is the voice's gain times it.
std::shared_ptr<const ClipSamples> Level(float value, size_t samples = Rate) {
  auto clip = std::make_shared<ClipSamples>();
  clip->sampleRate = Rate;
  clip->samples.assign(samples, value);
  return clip;
}

struct Levels {
  float left = 0, right = 0;
};

// Mixes `frames` frames; the mean level of each channel over the last `tail` of them.
Levels MixOut(AudioMixer& mixer, size_t frames, size_t tail = 10) {
  std::vector<float> out(frames * 2, 0.0f);
  mixer.Mix(out.data(), frames);
  Levels l;
  for (size_t i = frames - tail; i < frames; ++i) {
    l.left += out[2 * i] / static_cast<float>(tail);
    l.right += out[2 * i + 1] / static_cast<float>(tail);
  }
  return l;
}

Voice At(uint64_t id, Vector3 position, float spatialBlend = 1, float minDistance = 1,
         float maxDistance = 50) {
  Voice v;
  v.id = id;
  v.clip = "tone";
  v.position = position;
  v.spatialBlend = spatialBlend;
  v.minDistance = minDistance;
  v.maxDistance = maxDistance;
  v.length = 1;
  return v;
}

AudioMixer ToneMixer(float value = 0.5f) {
  return AudioMixer(
      Rate, [value](const std::string& name) { return name == "tone" ? Level(value) : nullptr; });
}

TEST(AudioMixerTest, ASoundIsAttenuatedAndPannedFromTheListener) {
  // The listener at (1, 0, 1) looks along +z (right is +x) or, turned, along +x (right -z).
  const Quaternion ahead = Quaternion::Identity();
  const Quaternion turned = Quaternion::Euler(0, 90, 0);
  struct Case {
    const char* what;
    Vector3 offset;  // of the sound from the listener
    Quaternion rotation;
    float spatialBlend;
    float left, right;
  };
  const Case cases[] = {
      {"straight ahead within the near distance", {0, 0, 1}, ahead, 1, 0.5f, 0.5f},
      {"behind, 4 m off: a quarter", {0, 0, -4}, ahead, 1, 0.125f, 0.125f},
      {"fully to the right, 2 m off", {2, 0, 0}, ahead, 1, 0, 0.25f},
      {"fully to the left, 2 m off", {-2, 0, 0}, ahead, 1, 0.25f, 0},
      {"ahead and to the right",
       {1, 0, 1},
       ahead,
       1,
       0.5f * (1 - 0.7071f) / 1.4142f,
       0.5f / 1.4142f},
      {"beyond the far distance: silent", {0, 0, 60}, ahead, 1, 0, 0},
      {"turned: ahead in the world is now to the left", {0, 0, 2}, turned, 1, 0.25f, 0},
      {"a flat sound far to the right: full in both ears", {40, 0, 0}, ahead, 0, 0.5f, 0.5f},
      {"half placed, 2 m to the right", {2, 0, 0}, ahead, 0.5f, 0.5f * 0.75f * 0.5f, 0.5f * 0.75f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AudioMixer mixer = ToneMixer();
    const Vector3 listener{1, 0, 1};
    mixer.ListenerMoved(listener, c.rotation);
    mixer.VoiceStarted(At(1, listener + c.offset, c.spatialBlend));
    const Levels l = MixOut(mixer, 100);
    EXPECT_NEAR(l.left, c.left, 0.002f);
    EXPECT_NEAR(l.right, c.right, 0.002f);
  }
}

TEST(AudioMixerTest, VoicesAddUpAndFollowTheirChanges) {
  AudioMixer mixer = ToneMixer();
  Voice left = At(1, {-1, 0, 0}), right = At(2, {2, 0, 0});
  mixer.VoiceStarted(left);
  mixer.VoiceStarted(right);
  Levels l = MixOut(mixer, 100);
  EXPECT_NEAR(l.left, 0.5f, 0.002f);
  EXPECT_NEAR(l.right, 0.25f, 0.002f);
  // The music slider's way: the voice's volume changes; a move takes it further off.
  right.volume = 0.2f;
  left.position = {-4, 0, 0};
  mixer.VoiceChanged(right);
  mixer.VoiceChanged(left);
  std::vector<float> glide(200, 0.0f);
  mixer.Mix(glide.data(), 100);
  EXPECT_LT(glide[0], 0.5f) << "the change glides in over one call";
  EXPECT_GT(glide[0], 0.125f);
  EXPECT_NEAR(glide[198], 0.125f, 0.002f) << "and is there at its end";
  EXPECT_NEAR(glide[199], 0.25f * 0.2f, 0.002f);
  mixer.VoiceStopped(left, false);
  l = MixOut(mixer, 100);
  EXPECT_NEAR(l.left, 0, 1e-6f);
  EXPECT_NEAR(l.right, 0.05f, 0.002f);
}

TEST(AudioMixerTest, ClipsEndLoopAndHoldWhilePaused) {
  // A rising clip of 100 samples at 1000 Hz, mixed at 2000 Hz: 200 frames long.
  auto ramp = std::make_shared<ClipSamples>();
  ramp->sampleRate = Rate;
  for (int i = 0; i < 100; ++i)
    ramp->samples.push_back(static_cast<float>(i) / 100.0f);
  AudioMixer mixer(2 * Rate, [ramp](const std::string&) { return ramp; });
  Voice once = At(1, {}, 0), looped = At(2, {}, 0);
  looped.loop = true;
  mixer.VoiceStarted(once);
  std::vector<float> out(2 * 150, 0.0f);
  mixer.Mix(out.data(), 150);
  EXPECT_NEAR(out[2 * 21], 0.105f, 1e-4f) << "halfway between samples 10 and 11";
  mixer.ListenerPaused(true);
  std::vector<float> paused(2 * 50, 0.0f);
  mixer.Mix(paused.data(), 50);
  EXPECT_EQ(paused, std::vector<float>(2 * 50, 0.0f)) << "silence while paused";
  mixer.ListenerPaused(false);
  out.assign(2 * 100, 0.0f);
  mixer.Mix(out.data(), 100);
  EXPECT_NEAR(out[0], 0.75f, 1e-4f) << "it goes on where it was";
  EXPECT_EQ(out[2 * 60], 0) << "and ends with its last sample";
  EXPECT_EQ(mixer.sounding(), 0u);
  mixer.VoiceStarted(looped);
  out.assign(2 * 500, 0.0f);
  mixer.Mix(out.data(), 500);
  EXPECT_NEAR(out[2 * 420], 0.1f, 1e-4f) << "a loop starts again";
  EXPECT_EQ(mixer.sounding(), 1u);
}

TEST(AudioMixerTest, AClipThatCannotBeReadStaysSilent) {
  AudioMixer mixer(Rate, [](const std::string&) { return nullptr; });
  mixer.VoiceStarted(At(1, {}));
  EXPECT_EQ(mixer.sounding(), 0u);
  const Levels l = MixOut(mixer, 20);
  EXPECT_EQ(l.left + l.right, 0);
}

// The audio system drives the mixer: a source that plays, its volume turned down, the
// listener's pause.
TEST(AudioMixerTest, TheAudioSystemsVoicesReachTheMix) {
  egress::testing::TempDir dir;
  dir.Write("levels/audio.json", R"({"clips": {"tone": {"length": 1.0}}})");
  dir.Write("levels/templates/Radio.json", R"({"template": "Radio", "object": {
    "name": "Radio", "components": [{"type": "AudioSource", "clip": "tone", "loop": true}]}})");
  App app(egress::testing::TestOptions(dir));
  auto& audio = app.Service<AudioSystem>();
  auto owned = std::make_unique<AudioMixer>(ToneMixer(0.8f));
  AudioMixer& mixer = *owned;
  audio.SetBackend(std::move(owned));
  auto* radio = app.Instantiate("Radio", {}, {})->GetComponent<AudioSource>();
  radio->Play();
  app.Step(1.0 / 60);
  EXPECT_NEAR(MixOut(mixer, 50).left, 0.8f, 0.002f);
  radio->volume = 0.25f;
  app.Step(1.0 / 60);
  MixOut(mixer, 50);
  EXPECT_NEAR(MixOut(mixer, 50).right, 0.2f, 0.002f);
  audio.SetListenerPaused(true);
  EXPECT_EQ(MixOut(mixer, 50).left, 0);
  radio->Stop();
  audio.SetListenerPaused(false);
  EXPECT_EQ(mixer.sounding(), 0u);
}

}  // namespace
}  // namespace egress::client
