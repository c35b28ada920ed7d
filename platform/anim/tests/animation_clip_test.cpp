// Clips as data: their markers are raised headless on the game clock, as the window raises
// them while it draws.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/anim/Animator.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/TemplateLibrary.h"
#include "platform/engine/tests/TestSupport.h"

namespace egress::testing {

// Keeps every marker its object's animator raises, with the game time it came at.
class MarkerLog : public Component, public AnimationEventReceiver {
 public:
  // Holds copies, because the animator clears its list of raised events at the next update.
  struct Heard {
    std::string function, clip;
    float weight;
    double time;
    int intParameter;
  };
  std::vector<Heard> heard;
  void OnAnimationEvent(const AnimationEvent& e) override {
    heard.push_back({e.functionName, e.animatorClipInfo.clipName, e.animatorClipInfo.weight,
                     app().Time().time, e.intParameter});
  }
  // The matches keep the order in which they were heard, so tests can compare them by index.
  std::vector<Heard> Of(const std::string& function) const {
    std::vector<Heard> out;
    for (const Heard& h : heard)
      if (h.function == function) out.push_back(h);
    return out;
  }
};

namespace {

constexpr double Frame = 1.0 / 60;

// A marker comes with the first frame that reaches its time (rounding may make that the
// frame after).
::testing::AssertionResult HeardAt(double heard, double due) {
  // At 60 frames a second, a marker due at 0.25 s may be heard from 0.25 to about 0.2667 s. The
  // extra 1e-6 on both sides absorbs rounding in the summed frame times.
  if (heard >= due - 1e-6 && heard <= due + Frame + 1e-6) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "heard at " << heard << " s, due at " << due << " s";
}

// A player's body: walking makes steps, a hurt and an attack play once, death holds.
constexpr const char* BodyTemplate = R"({"template": "Body", "object": {"name": "Body",
  "components": [{"type": "Animator", "parameters": [
    {"name": "Forward", "type": "Float"}, {"name": "Hurt", "type": "Trigger"},
    {"name": "Attack", "type": "Trigger"}, {"name": "Death", "type": "Bool"}],
   "clips": [
    {"name": "Walk", "length": 1.0, "loop": true,
     "blend": {"parameter": "Forward", "from": 0.1, "full": 0.5},
     "events": [{"time": 0.75, "function": "FootStep"}, {"time": 0.25, "function": "FootStep"}]},
    {"name": "Hurt", "length": 0.8, "trigger": "Hurt", "events": [{"time": 0, "function": "Hurt"}]},
    {"name": "Attack", "length": 1.2, "trigger": "Attack", "events": [
      {"time": 0.5, "function": "AttackEvent", "int": 7},
      {"time": 1.2, "function": "ResetHitDamage"}]},
    {"name": "Dead", "length": 1.5, "bool": "Death", "events": [{"time": 0, "function": "Fall"}]}]}]}})";

// Each test gets a fresh app with one Body, whose markers end up in the log next to its animator.
class Clips : public ::testing::Test {
 protected:
  Clips() : app(Options()) {
    app.log().StartCapture();
    body = app.Instantiate("Body", {}, {});
    animator = body->GetComponent<Animator>();
    log = body->AddComponent<MarkerLog>();
    // One frame passes before the test begins. With every parameter at zero no clip is wanted, so
    // the log is still empty afterwards.
    app.Step(Frame);
  }
  // Runs while app is being initialised, so that the template is on disk before the App is built
  // with this directory.
  AppOptions Options() {
    dir.Write("levels/templates/Body.json", BodyTemplate);
    return TestOptions(dir);
  }
  void RunFor(double seconds) {
    // The small margin stops rounding in the sum of frames from adding one more: 2.0 s is 120
    // steps, not 121.
    for (double t = 0; t < seconds - 1e-9; t += Frame)
      app.Step(Frame);
  }
  // Must stay above app: members are initialised in declaration order, and Options() writes into
  // this directory to build the app.
  TempDir dir;
  App app;
  GameObject* body;
  Animator* animator;
  MarkerLog* log;
};

TEST_F(Clips, WalkingRaisesItsStepsOnTheGameClockAsLongAsItWalks) {
  // Times are compared relative to this point, since the fixture's own frame has already moved the
  // clock.
  double start = app.Time().time;
  // Well above the blend's full value of 0.5: (1.0 - 0.1) / 0.4 is 2.25, clamped to the weight of
  // 1 expected below.
  animator->SetFloat("Forward", 1.0f);
  RunFor(2.0);
  auto steps = log->Of("FootStep");
  // Two rounds of a 1 s clip with markers at 0.25 and 0.75.
  ASSERT_EQ(steps.size(), 4u);
  const double due[] = {0.25, 0.75, 1.25, 1.75};
  for (size_t i = 0; i < steps.size(); ++i) {
    EXPECT_TRUE(HeardAt(steps[i].time - start, due[i])) << i;
    EXPECT_EQ(steps[i].clip, "Walk");
    EXPECT_FLOAT_EQ(steps[i].weight, 1.0f);
  }
  animator->SetFloat("Forward", 0.0f);
  RunFor(2.0);
  EXPECT_EQ(log->Of("FootStep").size(), 4u) << "standing still makes no steps";
  EXPECT_FALSE(animator->IsPlaying("Walk"));
}

// The weight tells a footstep player whether the walk is the blend's main clip.
TEST_F(Clips, ASlowWalkCarriesItsWeightInTheBlend) {
  // Halfway between from 0.1 and full 0.5, so the weight is 0.2 / 0.4 = 0.5. One second is a
  // single round and passes both markers.
  animator->SetFloat("Forward", 0.3f);
  RunFor(1.0);
  ASSERT_EQ(log->Of("FootStep").size(), 2u);
  EXPECT_FLOAT_EQ(log->Of("FootStep")[0].weight, 0.5f);
  EXPECT_FLOAT_EQ(animator->WeightOf("Walk"), 0.5f);
  // Exactly the blend's lower bound, where the weight is 0 and the clip stops.
  animator->SetFloat("Forward", 0.1f);
  RunFor(1.0);
  EXPECT_EQ(log->Of("FootStep").size(), 2u) << "at the blend's start the walk does not play";
}

TEST_F(Clips, ATriggerPlaysItsClipOnceAndIsUsedUp) {
  animator->SetTrigger("Hurt");
  app.Step(Frame);
  ASSERT_EQ(log->Of("Hurt").size(), 1u) << "a marker at 0 comes with the first frame";
  // The update that began the clip also reset the trigger, although the clip itself is still
  // playing.
  EXPECT_FALSE(animator->GetBool("Hurt"));
  EXPECT_TRUE(animator->IsPlaying("Hurt"));
  // Together with the frame above this is longer than the clip's 0.8 s, so it has ended by itself
  // and the next trigger can start it from 0.
  RunFor(0.9);
  EXPECT_FALSE(animator->IsPlaying("Hurt"));
  EXPECT_EQ(log->Of("Hurt").size(), 1u);
  animator->SetTrigger("Hurt");
  app.Step(Frame);
  EXPECT_EQ(log->Of("Hurt").size(), 2u);
}

// An attack's hit comes in the swing and its reset at the clip's very end.
TEST_F(Clips, AnAttackRaisesItsHitAndItsResetInOrder) {
  double start = app.Time().time;
  animator->SetTrigger("Attack");
  RunFor(1.5);
  // Counts everything heard, so a marker raised twice or by another clip would fail here too. The
  // second one sits exactly at the clip's length of 1.2 s, which a clip that does not loop still
  // reaches.
  ASSERT_EQ(log->heard.size(), 2u);
  EXPECT_EQ(log->heard[0].function, "AttackEvent");
  EXPECT_EQ(log->heard[0].intParameter, 7);
  EXPECT_TRUE(HeardAt(log->heard[0].time - start, 0.5));
  EXPECT_EQ(log->heard[1].function, "ResetHitDamage");
  EXPECT_TRUE(HeardAt(log->heard[1].time - start, 1.2));
}

TEST_F(Clips, ABoolClipHoldsItsLastPoseAndStartsAgainWhenTurnedOnAgain) {
  animator->SetBool("Death", true);
  // Twice the clip's 1.5 s: a clip that restarted instead of holding would raise a second Fall.
  RunFor(3.0);
  EXPECT_EQ(log->Of("Fall").size(), 1u);
  EXPECT_TRUE(animator->IsPlaying("Dead"));
  animator->SetBool("Death", false);
  // The animator looks at the bool only in its update, so a frame must pass while it is false;
  // switching it off and on between two frames would go unnoticed.
  app.Step(Frame);
  EXPECT_FALSE(animator->IsPlaying("Dead"));
  animator->SetBool("Death", true);
  app.Step(Frame);
  EXPECT_EQ(log->Of("Fall").size(), 2u);
}

TEST_F(Clips, ADisabledAnimatorPlaysNothing) {
  animator->set_enabled(false);
  animator->SetFloat("Forward", 1.0f);
  animator->SetTrigger("Hurt");
  RunFor(2.0);
  EXPECT_TRUE(log->heard.empty());
  // Only an update of the animator uses a trigger up, and none ran while it was disabled.
  EXPECT_TRUE(animator->GetBool("Hurt")) << "the trigger waits for the animator";
}

// A frame far longer than a looping clip raises each round's markers up to a bound.
TEST(ClipPlayback, ALongFrameRaisesAtMostTheBoundOfRounds) {
  // Drives ClipPlayback without an animator, so AddClip does not sort these markers and they have
  // to be listed in time order here. Both count as time 0 in a looping clip, one by its default
  // and the other by lying at the length.
  AnimationClip walk;
  walk.name = "Walk";
  walk.length = 0.5f;
  walk.loop = true;
  ClipEvent step, late;
  step.event.functionName = "FootStep";
  late.time = 0.5f;
  late.event.functionName = "Late";
  walk.events = {step, late};
  ClipPlayback playback;
  playback.Begin();
  std::vector<AnimationEvent> raised;
  // 1.25 s covers two whole rounds of 0.5 s and half of a third, and each raises both markers at
  // its start: 3 x 2 = 6. Playback is left at 0.25.
  playback.Advance(walk, 1.25f, 1, true, raised);
  // Rounds start at 0, 0.5 and 1.0: a marker at the length is the next round's 0.
  EXPECT_EQ(raised.size(), 6u);
  raised.clear();
  // From 0.25 into a round: the rest of it, then the bound of whole rounds.
  playback.Advance(walk, 1000.0f, 1, true, raised);
  // The open round has no marker after 0.25 and adds nothing; the 16 whole rounds after it raise 2
  // each, 32 in all. The remaining time is dropped.
  EXPECT_EQ(raised.size(), 2u * ClipPlayback::MaximumLoopsPerStep);
}

// One refused "clips" list: `name` becomes part of the test's name, and `message` is a piece of
// the problem text it must cause.
struct BadClip {
  const char* name;
  const char* json;
  const char* message;
};

class BadClips : public ::testing::TestWithParam<BadClip> {};

TEST_P(BadClips, AreRefusedWithWhatIsWrong) {
  // Needs no app or object, because loading clips reports through the context alone.
  Animator animator;
  LoadContext context;
  EXPECT_FALSE(animator.LoadClips(nlohmann::json::parse(GetParam().json), context));
  ASSERT_TRUE(context.HasProblems());
  // Looks at the first problem recorded, so the specific cause has to be reported before any that
  // follows from it.
  EXPECT_THAT(context.Problems()[0].message, ::testing::HasSubstr(GetParam().message));
}

// The trigger "Go" is declared nowhere, which does not matter here because parameters are matched
// in Awake and not while loading. FlatBlend tests the boundary where both bounds are equal.
// GoogleTest accepts only letters, digits and underscores in the names returned by the last
// argument, and they must be unique.
INSTANTIATE_TEST_SUITE_P(
    Entries, BadClips,
    ::testing::Values(
        BadClip{"NoLength", R"([{"name": "Walk", "trigger": "Go"}])",
                "needs a \"name\" and a \"length\""},
        BadClip{"ZeroLength", R"([{"name": "Walk", "length": 0, "trigger": "Go"}])",
                "its length is not above 0"},
        BadClip{"TwoConditions",
                R"([{"name": "Walk", "length": 1, "trigger": "Go", "bool": "On"}])",
                "needs one of"},
        BadClip{"NoCondition", R"([{"name": "Walk", "length": 1}])", "needs one of"},
        BadClip{
            "FlatBlend",
            R"([{"name": "Walk", "length": 1, "blend": {"parameter": "F", "from": 0.5, "full": 0.5}}])",
            "must lie above"},
        BadClip{
            "EventAfterTheEnd",
            R"([{"name": "Walk", "length": 1, "trigger": "Go", "events": [{"time": 1.5, "function": "FootStep"}]}])",
            "lies outside the clip"},
        BadClip{"EventWithoutFunction",
                R"([{"name": "Walk", "length": 1, "trigger": "Go", "events": [{"time": 0.5}]}])",
                "needs a \"time\" and a \"function\""},
        BadClip{
            "Twice",
            R"([{"name": "Walk", "length": 1, "trigger": "Go"}, {"name": "Walk", "length": 2, "trigger": "Go"}])",
            "declared twice"}),
    [](const auto& c) { return std::string(c.param.name); });

// The parameter exists but as a Bool, while a blend needs a Float, so this covers the mismatch of
// kinds and not a missing name. Capture has to start before Instantiate, since the error is logged
// while the object is made.
TEST(ClipParameters, AClipWhoseParameterIsNotDeclaredSaysSoWhenTheObjectIsMade) {
  TempDir dir;
  dir.Write("levels/templates/Odd.json", R"({"template": "Odd", "object": {"name": "Odd",
    "components": [{"type": "Animator", "parameters": [{"name": "Forward", "type": "Bool"}],
      "clips": [{"name": "Walk", "length": 1, "loop": true,
                 "blend": {"parameter": "Forward", "from": 0, "full": 1}}]}]}})");
  App app(TestOptions(dir));
  app.log().StartCapture();
  app.Instantiate("Odd", {}, {});
  EXPECT_TRUE(app.log().Contains(
      "clip 'Walk' is played by Float 'Forward', which the animator does not declare as one"));
}

}  // namespace
}  // namespace egress::testing
