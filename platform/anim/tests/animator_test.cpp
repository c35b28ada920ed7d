/*
 * Runs an Animator inside an App and checks its typed parameters, triggers, damped floats, event
 * delivery and the refusal of broken parameter lists. The AnimatorTest fixture writes a template
 * into a temporary folder, instantiates it and keeps the resulting component, so a test starts
 * with the template's parameters at their defaults. Log capture begins before the object exists,
 * and the warning test reads it back. The AnimatorBadFile suite needs no App of its own: it wraps
 * a parameter list in component JSON and searches the problems that come back.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/anim/Animator.h"
#include "platform/engine/TemplateLibrary.h"
#include "platform/engine/tests/TestSupport.h"

namespace egress::testing {

// Listens to its object's animation events the way a footstep player does.
class StepListener : public Component, public AnimationEventReceiver {
 public:
  // Function name and clip weight in order of arrival, so a test can check both what was delivered
  // and how often.
  std::vector<std::pair<std::string, float>> heard;
  void OnAnimationEvent(const AnimationEvent& e) override {
    heard.emplace_back(e.functionName, e.animatorClipInfo.weight);
  }
};

namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Pair;
using Type = AnimatorControllerParameterType;

// The order counts: parameters()[4] is expected to be Attack, counting from Forward at 0. Forward
// has no default, so the first test also shows that an omitted one reads as 0.
constexpr const char* EnemyTemplate = R"({"template": "Enemy", "object": {
  "name": "Enemy",
  "components": [{"type": "Animator", "applyRootMotion": true, "parameters": [
    {"name": "Forward", "type": "Float"},
    {"name": "Turn", "type": "Float", "default": 0.5},
    {"name": "OnGround", "type": "Bool", "default": true},
    {"name": "Lives", "type": "Int", "default": 3},
    {"name": "Attack", "type": "Trigger"},
    {"name": "Hurt", "type": "Trigger"}]}]}})";

// Ids the way game code keeps them: worked out once.
const int Forward = Animator::StringToHash("Forward");
const int Turn = Animator::StringToHash("Turn");
const int OnGround = Animator::StringToHash("OnGround");
const int Lives = Animator::StringToHash("Lives");
const int Attack = Animator::StringToHash("Attack");
const int Hurt = Animator::StringToHash("Hurt");

class AnimatorTest : public ::testing::Test {
 protected:
  // The template has to be on disk before Instantiate asks for it by name.
  AnimatorTest() : app(TestOptions(dir)) {
    app.log().StartCapture();
    dir.Write("levels/templates/Enemy.json", EnemyTemplate);
    GameObject* enemy = app.Instantiate("Enemy", {}, {});
    // Stays null when the template cannot be instantiated; the first test asserts against that.
    animator = enemy ? enemy->GetComponent<Animator>() : nullptr;
  }
  // Must stay declared before app: members are built in this order, and app's options are made
  // from dir. Destruction runs in reverse, so the folder also outlives the App.
  TempDir dir;
  App app;
  Animator* animator = nullptr;
};

TEST_F(AnimatorTest, ASceneFileDeclaresParametersWithTheirDefaults) {
  ASSERT_NE(animator, nullptr);
  EXPECT_TRUE(animator->applyRootMotion);
  ASSERT_EQ(animator->parameterCount(), 6);
  EXPECT_EQ(animator->parameters()[4].name, "Attack");
  EXPECT_EQ(animator->parameters()[4].type, Type::Trigger);
  EXPECT_EQ(animator->GetFloat(Forward), 0.0f);
  EXPECT_EQ(animator->GetFloat("Turn"), 0.5f);
  EXPECT_TRUE(animator->GetBool(OnGround));
  EXPECT_EQ(animator->GetInteger(Lives), 3);
  EXPECT_FALSE(animator->GetBool(Attack));
}

// Values are written by id and read by name, or the other way round, which proves that both forms
// reach the same parameter.
TEST_F(AnimatorTest, EachKindIsSetAndReadByIdOrName) {
  animator->SetFloat(Forward, 0.75f);
  animator->SetInteger("Lives", 1);
  animator->SetBool(OnGround, false);
  EXPECT_EQ(animator->GetFloat("Forward"), 0.75f);
  EXPECT_EQ(animator->GetInteger(Lives), 1);
  EXPECT_FALSE(animator->GetBool("OnGround"));
}

TEST_F(AnimatorTest, TriggersStaySetUntilResetOneByOneOrAllTogether) {
  animator->SetTrigger(Attack);
  animator->SetTrigger("Hurt");
  // Half a second of frames passes with nothing consuming the triggers; they must still be set
  // afterwards.
  app.RunFor(0.5);
  EXPECT_TRUE(animator->GetBool(Attack));
  animator->ResetTrigger(Attack);
  EXPECT_FALSE(animator->GetBool(Attack));
  EXPECT_TRUE(animator->GetBool(Hurt));
  animator->SetTrigger(Attack);
  animator->SetBool(OnGround, true);
  animator->ResetAllTriggers();
  EXPECT_FALSE(animator->GetBool(Attack));
  EXPECT_FALSE(animator->GetBool(Hurt));
  EXPECT_TRUE(animator->GetBool(OnGround)) << "only triggers are reset";
}

// Six misuses touch four parameters: Froward twice, OnGround, Attack, and Forward through both
// SetTrigger and GetInteger. Hence four warnings, in the order of first misuse.
TEST_F(AnimatorTest, UnknownOrMistypedParametersChangeNothingAndWarnOnce) {
  animator->SetFloat("Froward", 1.0f);
  animator->SetFloat("Froward", 2.0f);
  animator->SetFloat(OnGround, 1.0f);  // a Bool
  animator->SetBool(Attack, true);     // triggers are set with SetTrigger
  animator->SetTrigger(Forward);
  // Reading with the wrong type yields 0. Forward was already reported by the SetTrigger above, so
  // this adds no fifth line.
  EXPECT_EQ(animator->GetInteger(Forward), 0);
  EXPECT_TRUE(animator->GetBool(OnGround));
  EXPECT_FALSE(animator->GetBool(Attack));
  EXPECT_EQ(animator->GetFloat(Forward), 0.0f);
  std::vector<std::string> warnings;
  // Capture has been running since before the object was created, so lines are picked by the
  // object's name.
  for (const auto& line : app.log().Captured())
    if (line.find("Animator on 'Enemy'") != std::string::npos) warnings.push_back(line);
  ASSERT_EQ(warnings.size(), 4u) << "one per parameter";
  EXPECT_THAT(warnings[1], HasSubstr("parameter 'OnGround' is a Bool, not a Float"));
  EXPECT_THAT(warnings[2], HasSubstr("parameter 'Attack' is a Trigger, not a Bool"));
}

// The expected state is stepped beside the animator with the same inputs, so exact float equality
// is justified.
TEST_F(AnimatorTest, DampedSetFloatStepsTheSpringAndAPlainSetStopsIt) {
  DampState expected;
  for (int frame = 0; frame < 10; ++frame) {
    animator->SetFloat(Forward, 1.0f, 0.1f, 1 / 60.0f);
    expected = SmoothDamp(expected, 1.0f, 0.1f, 1 / 60.0f);
    ASSERT_EQ(animator->GetFloat(Forward), expected.value);
  }
  // Without leftover velocity here, the check below could not tell cleared momentum from kept
  // momentum.
  ASSERT_GT(expected.velocity, 0);
  // Jumping back to 0 leaves no momentum: the next damped step starts from rest.
  animator->SetFloat(Forward, 0.0f);
  animator->SetFloat(Forward, 1.0f, 0.1f, 1 / 60.0f);
  EXPECT_EQ(animator->GetFloat(Forward), SmoothDamp({}, 1.0f, 0.1f, 1 / 60.0f).value);
}

TEST_F(AnimatorTest, ParametersAddedInCodeRefuseDuplicates) {
  EXPECT_TRUE(animator->AddParameter("Interact", Type::Bool));
  // The name alone decides: a different type does not make it a new parameter.
  EXPECT_FALSE(animator->AddParameter("Interact", Type::Float));
  EXPECT_FALSE(animator->AddParameter("", Type::Float));
  // Six from the template plus the one accepted; refused calls leave no entry behind.
  EXPECT_EQ(animator->parameterCount(), 7);
  animator->SetBool("Interact", true);
  EXPECT_TRUE(animator->GetBool("Interact"));
}

// RaiseEvent returns how many receivers it reached. Of the three listeners one is disabled and one
// sits on a child object, which leaves 1.
TEST_F(AnimatorTest, EventsReachEnabledReceiversOfTheObjectWithTheClipWeight) {
  GameObject& enemy = animator->gameObject();
  auto* first = enemy.AddComponent<StepListener>();
  auto* off = enemy.AddComponent<StepListener>();
  off->set_enabled(false);
  GameObject* child = app.CreateObject("Hand");
  child->transform().SetParent(&enemy.transform());
  auto* elsewhere = child->AddComponent<StepListener>();

  AnimationEvent e;
  e.functionName = "FootStep";
  e.animatorClipInfo = {"Walk", 0.3f};
  EXPECT_EQ(animator->RaiseEvent(e), 1);
  EXPECT_THAT(first->heard, ElementsAre(Pair("FootStep", 0.3f)));
  EXPECT_TRUE(off->heard.empty());
  EXPECT_TRUE(elsewhere->heard.empty()) << "events stay on the animated object";

  animator->set_enabled(false);
  EXPECT_EQ(animator->RaiseEvent(e), 0) << "a disabled animator plays no clips";
  // Still the single entry from the first raise.
  EXPECT_EQ(first->heard.size(), 1u);
}

struct BadList {
  // Raw JSON put in as the value of "parameters"; it need not be an array, as the last case shows.
  const char* parameters;
  // A fragment the problem text must contain, next to the field's name.
  const char* problem;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in BadList's namespace; a
// failing case then shows its JSON.
void PrintTo(const BadList& b, std::ostream* out) {
  *out << b.parameters;
}

class AnimatorBadFile : public ::testing::TestWithParam<BadList> {};

TEST_P(AnimatorBadFile, IsRefusedWithAProblemThatNamesTheField) {
  auto problems = egress::testing::ComponentProblems(
      std::string(R"({"type": "Animator", "parameters": )") + GetParam().parameters + "}");
  EXPECT_THAT(problems,
              Contains(AllOf(HasSubstr("field 'parameters'"), HasSubstr(GetParam().problem))));
}

// One case per rule: unique names, a known type, a required name, a default that fits the type,
// and a list rather than an object.
INSTANTIATE_TEST_SUITE_P(
    Lists, AnimatorBadFile,
    ::testing::Values(BadList{R"([{"name": "A", "type": "Float"}, {"name": "A", "type": "Bool"}])",
                              "declared twice"},
                      BadList{R"([{"name": "A", "type": "Vector"}])", "Vector"},
                      BadList{R"([{"type": "Float"}])", "needs a \"name\""},
                      BadList{R"([{"name": "A", "type": "Float", "default": "x"}])", "A"},
                      BadList{R"({"name": "A"})", "expected an array"}));

}  // namespace
}  // namespace egress::testing
