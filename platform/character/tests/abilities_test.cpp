/*
 * Checks abilities and the camera on objects living in a running App: the sprint and its
 * attribute, the position restriction, respawning and look input. The fixtures build the objects
 * from JSON; the tests then set transforms or feed input by hand, step frames of 0.02 s and
 * compare with values worked out from the numbers in that JSON. Abilities also journals its
 * avatar's events, so that a test can check which changes were reported and in what order.
 */
#include <gmock/gmock.h>

#include <cmath>
#include <functional>

#include "platform/character/AttributeManager.h"
#include "platform/character/CameraController.h"
#include "platform/character/Health.h"
#include "platform/character/PositionRestriction.h"
#include "platform/character/Respawner.h"
#include "platform/character/SpeedChange.h"
#include "platform/character/tests/KitTest.h"
#include "platform/input/Input.h"

namespace egress::character::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class Abilities : public KitTest {
 protected:
  GameObject* avatar = nullptr;
  SpeedChange* sprint = nullptr;
  Attribute* stamina = nullptr;

  void SetUp() override {
    KitTest::SetUp();
    // The box is 2 m wide in x and has no depth in z, so one object covers both a range and a
    // pinned axis. At 50 per second, 100 Stamina lasts for two seconds of movement.
    avatar = Spawn(R"({"name": "Avatar", "components": [
        {"type": "AttributeManager", "attributes": [{"name": "Stamina", "value": 100}]},
        {"type": "SpeedChange", "speedChangeMultiplier": 2, "attributeConsumption": 50},
        {"type": "PositionRestriction", "minimumX": -1, "maximumX": 1, "minimumZ": 2,
         "maximumZ": 2, "allowTurning": false}]})");
    ASSERT_NE(avatar, nullptr);
    sprint = avatar->GetComponent<SpeedChange>();
    stamina = avatar->GetComponent<AttributeManager>()->GetAttribute("Stamina");
    Record(*avatar, "a");
    // Gives the components a frame of their own before the test acts.
    app->Step(0.02);
  }
  // Frames of 0.02 s in which the character walks at speed metres per second along x.
  void Walk(double seconds, float speed) {
    // Rounded because 0.02 has no exact binary form: a quotient just below 60 for 1.2 s would lose
    // a frame if it were cut off.
    for (long i = 0; i < std::lround(seconds / 0.02); ++i) {
      // Moved before the step, so that the frame has the movement to measure: 5 m/s makes 0.1 m a
      // frame, far above the 0.002 m that counts as moving.
      avatar->transform().set_position(avatar->transform().position() +
                                       Vector3{speed * 0.02f, 0, 0});
      app->Step(0.02);
    }
  }
};

TEST_F(Abilities, SprintDrainsStaminaWhileMovingAndStopsWhenEmpty) {
  ASSERT_TRUE(sprint->StartAbility());
  EXPECT_FLOAT_EQ(Ability::SpeedMultiplier(*avatar), 2);
  Walk(1, 0);
  EXPECT_FLOAT_EQ(stamina->Value(), 100) << "standing still costs nothing";
  // Fifty frames at 50 × 0.02 = 1 each take 50 of the 100; the tolerance leaves room for one fixed
  // step more or less.
  Walk(1, 5);
  EXPECT_NEAR(stamina->Value(), 50, 1.01) << "50 per second of running";
  EXPECT_TRUE(sprint->IsActive());
  // Sixty more frames would cost 60, but only about 50 is left, so the sprint runs dry on the way.
  Walk(1.2, 5);
  EXPECT_FLOAT_EQ(stamina->Value(), 0);
  EXPECT_FALSE(sprint->IsActive()) << "stops by itself when empty";
  EXPECT_FLOAT_EQ(Ability::SpeedMultiplier(*avatar), 1);
  EXPECT_FALSE(sprint->StartAbility()) << "cannot start again while empty";
  stamina->SetValue(10);
  EXPECT_TRUE(sprint->StartAbility());
  // The start refused at zero adds no line; the last "true" comes from the start after the refill.
  EXPECT_THAT(journal.lines, ElementsAre("a.OnAbilityActive true", "a.OnAbilityActive false",
                                         "a.OnAbilityActive true"));
}

TEST_F(Abilities, StartAndStopAreReportedOnceEach) {
  EXPECT_FALSE(sprint->StopAbility()) << "not active";
  EXPECT_TRUE(sprint->StartAbility());
  EXPECT_FALSE(sprint->StartAbility()) << "already active";
  sprint->set_enabled(false);
  EXPECT_FALSE(sprint->IsActive()) << "disabling an active ability stops it";
  EXPECT_FALSE(sprint->StartAbility()) << "a disabled ability does not start";
  // The single "false" comes from disabling: the first StopAbility() had nothing to stop, and
  // refused starts are not reported.
  EXPECT_THAT(journal.lines, ElementsAre("a.OnAbilityActive true", "a.OnAbilityActive false"));
}

TEST_F(Abilities, SprintWithoutItsAttributeCostsNothingAndSaysSo) {
  GameObject* other = Spawn(R"({"name": "Tired", "components": [
      {"type": "SpeedChange", "attributeName": "Breath"}]})",
                            {}, "Tired");
  ASSERT_NE(other, nullptr);
  app->Step(0.02);
  EXPECT_THAT(LogText(), HasSubstr("SpeedChange on 'Tired': no attribute 'Breath'"));
  // FindAttribute() returns null here, which CanStartAbility() takes as having no limit.
  EXPECT_TRUE(other->GetComponent<SpeedChange>()->StartAbility());
}

TEST_F(Abilities, PositionRestrictionHoldsTheCharacterInsideItsBox) {
  auto* restriction = avatar->GetComponent<PositionRestriction>();
  // x 5 will be clamped to 1 and z 7 to 2, while the height of 1 is kept.
  avatar->transform().set_position({5, 1, 7});
  ASSERT_TRUE(restriction->StartAbility());
  EXPECT_EQ(avatar->transform().position(), (Vector3{1, 1, 2})) << "moved onto the box's edge";
  // The first position lies inside and comes back unchanged. The second meets the lower x edge (-4
  // becomes -1) and the third the upper one (2 becomes 1); both get z 2 and keep their height,
  // even a negative one.
  struct Case {
    Vector3 asked, held;
  } cases[] = {
      {{0.5f, 3, 2}, {0.5f, 3, 2}},
      {{-4, 0, 9}, {-1, 0, 2}},
      {{2, -1, -3}, {1, -1, 2}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Ability::RestrictPosition(*avatar, c.asked), c.held);
  restriction->StopAbility();
  // The same position that was clamped above now passes through, since only active restrictions
  // count.
  EXPECT_EQ(Ability::RestrictPosition(*avatar, {-4, 0, 9}), (Vector3{-4, 0, 9}));
}

// A character held at a point (a trap's pin) that dies or is brought back elsewhere is
// free again: a respawn must not be pulled back to where it was held.
TEST_F(KitTest, DeathAndRespawnEndAPositionRestriction) {
  // Gravity is off so that falling cannot be mistaken for a pull back to the pin.
  GameObject* body = Spawn(R"({"name": "Pinned", "components": [
      {"type": "CharacterLocomotion", "gravityEnabled": false},
      {"type": "PositionRestriction", "allowTurning": false},
      {"type": "Health"}, {"type": "Respawner"}]})",
                           {2, 0, 3}, "Pinned");
  ASSERT_NE(body, nullptr);
  auto* restriction = body->GetComponent<PositionRestriction>();
  // Equal bounds leave a single point, x 2 and z 3. The body has just been put there, so starting
  // the pin does not move it.
  auto pin = [&] {
    restriction->minimumX = restriction->maximumX = 2;
    restriction->minimumZ = restriction->maximumZ = 3;
    ASSERT_TRUE(restriction->StartAbility());
  };
  struct Case {
    const char* what;
    std::function<void()> act;
    bool endsPin;
  } cases[] = {
      {"death", [&] { body->GetComponent<Health>()->ImmediateDeath(); }, true},
      {"respawn",
       [&] {
         body->GetComponent<Respawner>()->Respawn({9, 0, 9}, {});
       },
       true},
      {"damage that does not kill", [&] { body->GetComponent<Health>()->Damage(10); }, false},
  };
  for (const Case& c : cases) {
    // Each case needs a living body at the pin's point; this undoes the death or the move of the
    // case before, and has to come before pin().
    body->GetComponent<Respawner>()->Respawn({2, 0, 3}, {});
    pin();
    c.act();
    EXPECT_EQ(restriction->IsActive(), !c.endsPin) << c.what;
    // Taken after the act, so in the respawn case it is the new place, {9, 0, 9}. The ten frames
    // give a restriction still in force time to drag the body back.
    Vector3 before = body->transform().position();
    for (int i = 0; i < 10; ++i)
      app->Step(0.02);
    EXPECT_EQ(body->transform().position(), before) << c.what << " moved the character";
    // Matters for the damage case, whose pin is still active and would otherwise reach the check
    // after the loop.
    restriction->StopAbility();
  }
  EXPECT_EQ(Ability::RestrictPosition(*body, {9, 0, 9}), (Vector3{9, 0, 9}));
}

class Camera : public KitTest {
 protected:
  GameObject* avatar = nullptr;
  CameraController* camera = nullptr;
  void SetUp() override {
    KitTest::SetUp();
    avatar =
        Spawn(R"({"name": "Avatar", "components": [{"type": "PositionRestriction"}]})", {3, 0, 4});
    // Sensitivity 1 times multiplier 2 doubles the input: a look of 10 is worth 20 degrees in the
    // tests below.
    GameObject* eye = Spawn(R"({"name": "Main Camera", "components": [{"type": "CameraController",
        "lookSensitivity": 1, "lookSensitivityMultiplier": 2, "minimumPitch": -80,
        "maximumPitch": 80}]})",
                            {}, "Eye");
    ASSERT_NE(avatar, nullptr);
    ASSERT_NE(eye, nullptr);
    camera = eye->GetComponent<CameraController>();
    // Assigned rather than bound, so that the camera keeps its own anchorOffset, 1.6 m up, until a
    // test changes it.
    camera->character = avatar;
  }
};

TEST_F(Camera, SitsAtTheAnchorWhateverTheCharactersScale) {
  app->Step(0.02);
  EXPECT_EQ(camera->transform().position(), (Vector3{3, 1.6f, 4}));
  camera->anchorOffset = {0, 1.5f, 0};
  // If the offset followed the scale, the camera would sit at 1.5 × 0.9 = 1.35 instead of 1.5.
  avatar->transform().set_localScale({0.1f, 0.9f, 0.1f});  // hiding
  app->Step(0.02);
  EXPECT_EQ(camera->transform().position(), (Vector3{3, 1.5f, 4}));
}

TEST_F(Camera, LookTurnsTheCharacterAndTiltsTheCamera) {
  camera->Look({10, 0});
  EXPECT_NEAR(avatar->transform().eulerAngles().y, 20, 1e-3) << "input × sensitivity × multiplier";
  camera->Look({0, 15});
  EXPECT_FLOAT_EQ(camera->Pitch(), -30);
  // No frame passes in this test, so the camera is placed by hand before its transform is read.
  // Tilted up by 30 degrees, forward.y is sin 30° = 0.5.
  camera->Place();
  EXPECT_GT(camera->transform().forward().y, 0.4f) << "positive y input looks up";
  // Asks for 2000 degrees more, far beyond minimumPitch.
  camera->Look({0, 1000});
  EXPECT_FLOAT_EQ(camera->Pitch(), -80) << "clamped";
  // 20 - 40 = -20 degrees, which is read back as 340.
  camera->Look({-20, 0});
  EXPECT_NEAR(avatar->transform().eulerAngles().y, 340, 1e-3) << "wraps below zero";
}

TEST_F(Camera, AnAbilityThatForbidsTurningStopsTheYawButNotThePitch) {
  auto* restriction = avatar->GetComponent<PositionRestriction>();
  // The box closes on the spot where the avatar already stands, so that only turning is under
  // test.
  restriction->minimumX = restriction->maximumX = 3;
  restriction->minimumZ = restriction->maximumZ = 4;
  restriction->allowTurning = false;
  restriction->StartAbility();
  // The 20 degrees of yaw are dropped, while 5 × 2 = 10 degrees of pitch go through.
  camera->Look({10, 5});
  EXPECT_NEAR(avatar->transform().eulerAngles().y, 0, 1e-3);
  EXPECT_FLOAT_EQ(camera->Pitch(), -10);
  restriction->allowTurning = true;  // hiding: look around, do not walk
  camera->Look({10, 0});
  EXPECT_NEAR(avatar->transform().eulerAngles().y, 20, 1e-3);
}

TEST_F(Camera, TheDevicesLookAxesTurnItOnceAFrame) {
  input::Input& input = app->Service<input::Input>();
  app->Step(0.02);
  EXPECT_NEAR(avatar->transform().eulerAngles().y, 0, 1e-3) << "no look axes yet: nothing";
  input.FeedLook({5, 0});
  app->Step(0.02);
  EXPECT_NEAR(avatar->transform().eulerAngles().y, 10, 1e-3) << "input × sensitivity × multiplier";
  app->Step(0.02);
  app->Step(0.02);
  EXPECT_NEAR(avatar->transform().eulerAngles().y, 10, 1e-3) << "a look counts in one frame only";
  // The two feeds add up to {2, 4}: yaw becomes 10 + 2 × 2 = 14 and pitch -(4 × 2) = -8. The sine
  // of 8 degrees is about 0.14, hence the bound of 0.1 below.
  input.FeedLook({1, 2});
  input.FeedLook({1, 2});
  app->Step(0.02);
  EXPECT_NEAR(avatar->transform().eulerAngles().y, 14, 1e-3) << "what is fed for a frame adds up";
  EXPECT_FLOAT_EQ(camera->Pitch(), -8);
  EXPECT_GT(camera->transform().forward().y, 0.1f) << "placed after the look, in the same frame";
}

TEST_F(Camera, BoundToAnAvatarItSitsAtItsAnchorAndCarriesIt) {
  GameObject* body = Spawn(R"({"name": "Player", "children": [
      {"name": "CameraAnchor", "position": [0, 1.5, 0], "children": [{"name": "Flashlight",
       "position": [0.2, 0, 0]}]}]})",
                           {-2, 0, 1}, "Player");
  ASSERT_NE(body, nullptr);
  // A quarter turn about y swings forward from +z to +x, the {1, 0, 0} expected of the camera
  // below.
  body->transform().set_rotation(Quaternion::Euler(0, 90, 0));
  // Leaves a pitch of 20 degrees, so the check for 0 after Bind() shows a real reset.
  camera->Look({0, -10});  // looking down before the avatar came
  camera->Bind(*body);
  EXPECT_EQ(camera->character.Get(), body);
  EXPECT_EQ(camera->anchorOffset, (Vector3{0, 1.5f, 0}));
  EXPECT_FLOAT_EQ(camera->Pitch(), 0) << "the view starts level";
  EXPECT_LT(Vector3::Distance(camera->transform().position(), {-2, 1.5f, 1}), 1e-5f);
  EXPECT_LT(Vector3::Distance(camera->transform().forward(), {1, 0, 0}), 1e-5f)
      << "along the avatar's heading";

  // Worth 30 degrees upwards. The anchor must take on this tilt too, because its child, the
  // flashlight, can only follow the view through it.
  app->Service<input::Input>().FeedLook({0, 15});
  app->Step(0.02);
  Transform* anchor = body->transform().Find("CameraAnchor");
  // Compared by distance, since the rotations leave small rounding errors that an exact comparison
  // would trip over.
  EXPECT_LT(Vector3::Distance(anchor->position(), camera->transform().position()), 1e-5f);
  EXPECT_LT(Vector3::Distance(anchor->forward(), camera->transform().forward()), 1e-5f)
      << "what the avatar holds before its eyes points where it looks";
  EXPECT_GT(anchor->forward().y, 0.4f);

  // A camera tagged "MainCamera" is the one a device binds.
  EXPECT_EQ(CameraController::Main(*app), nullptr);
  camera->gameObject().set_tag("MainCamera");
  EXPECT_EQ(CameraController::Main(*app), camera);
  // The tag alone is not enough: a disabled camera is passed over.
  camera->set_enabled(false);
  EXPECT_EQ(CameraController::Main(*app), nullptr);
}

TEST_F(Camera, WithoutACharacterTheCameraTurnsItself) {
  // With no character to take the yaw, the 45 × 2 = 90 degrees end up on the camera. The avatar
  // stays in the scene to show that it is no longer turned.
  camera->character = nullptr;
  camera->Look({45, 0});
  camera->Place();
  EXPECT_NEAR(camera->transform().eulerAngles().y, 90, 1e-3);
  EXPECT_NEAR(avatar->transform().eulerAngles().y, 0, 1e-3);
}

}  // namespace
}  // namespace egress::character::testing
