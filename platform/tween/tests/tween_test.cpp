/*
 * Drives an App frame by frame and checks where tweens leave their targets and when their
 * callbacks run. A test starts tweens through the Tweens service, chains ease, loops or callbacks
 * onto them, advances time with Step or RunFor, and then reads the target back. The fixture's door
 * starts at (1, 2, 3) with a yaw of 30, and many expected numbers are worked out from those
 * values. Callbacks write to locals captured by reference, so these must outlive the frames that
 * run them.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/engine/tests/TestSupport.h"
#include "platform/tween/Tweens.h"

namespace egress::testing {

// A graphic as the UI's images and texts will be: a component with an alpha.
class FakeGraphic : public Component, public Fadeable {
 public:
  float value = 1;
  float alpha() const override { return value; }
  void set_alpha(float a) override { value = a; }
};

// Starts a tween from its own Update, as game code does.
class Starter : public Component {
 public:
  std::function<void()> onFirstUpdate;

 protected:
  void Update() override {
    // The member is emptied before the function runs, so it runs once, and a function assigned
    // during the call is kept for the next Update.
    if (onFirstUpdate) std::exchange(onFirstUpdate, nullptr)();
  }
};

namespace {

using ::testing::ElementsAre;

constexpr double Frame = 1.0 / 60.0;

class TweenTest : public ::testing::Test {
 protected:
  TweenTest() : app(TestOptions(dir)), tweens(app.Service<Tweens>()) {
    door = app.CreateObject("Door");
    door->transform().set_localPosition({1, 2, 3});
    door->transform().set_localEulerAngles({0, 30, 0});
  }
  // Steps frames of dt until fn has been called, and returns how many it took (0: never).
  int FramesUntil(const bool& flag, double dt, int limit = 1000) {
    // The flag is a reference, so a callback's write during Step is seen here. It must be false on
    // entry, or the answer is 1 whatever the tween does.
    for (int frame = 1; frame <= limit; ++frame) {
      app.Step(dt);
      if (flag) return frame;
    }
    return 0;
  }
  // Members are built in this order: the app needs the directory for its options, and tweens
  // refers to a service of the app. They are destroyed in reverse, the app before the directory.
  TempDir dir;
  App app;
  Tweens& tweens;
  GameObject* door;
};

TEST_F(TweenTest, EachKindLandsExactlyOnItsEndValue) {
  Transform& t = door->transform();
  Quaternion start = t.localRotation();
  GameObject* lid = app.CreateObject("Lid");
  auto* graphic = app.CreateObject("Message")->AddComponent<FakeGraphic>();
  // Durations of 0.37 and 0.41 are no multiple of the 0.1 frame, so the last frame overshoots them
  // and the end value must still be exact.
  tweens.RotateAroundLocalAxis(t, Vector3::Left(), 90, 0.37f);
  tweens.MoveLocal(t, Axis::Z, 1.5f, 0.41f);
  tweens.MoveLocal(lid->transform(), Axis::X, -0.2f, 0.5f);
  tweens.RotateYawTo(lid->transform(), 100, 0.3f);
  tweens.FadeAlpha(*graphic, 0.25f, 0.7f);
  app.RunFor(1.0, 0.1);

  EXPECT_EQ(t.localPosition(), Vector3(1, 2, 1.5f)) << "only z moves";
  // The turn is multiplied on the right of the starting rotation, which makes it a turn about the
  // door's own axis and not the parent's.
  Quaternion expected = (start * Quaternion::AngleAxis(90, Vector3::Left())).Normalized();
  EXPECT_LT(Quaternion::Angle(t.localRotation(), expected), 0.01f);
  EXPECT_EQ(lid->transform().localPosition(), Vector3(-0.2f, 0, 0));
  EXPECT_NEAR(lid->transform().localEulerAngles().y, 100.0f, 1e-3f);
  EXPECT_EQ(graphic->value, 0.25f);
  EXPECT_EQ(tweens.ActiveCount(), 0);
}

TEST_F(TweenTest, ValuesInBetweenFollowTheEase) {
  Transform& t = door->transform();
  // No ease is set here, and the check for x expects even motion: 1 + (3 - 1) * 0.5 = 2.
  tweens.MoveLocal(t, Axis::X, 3.0f, 1.0f);
  tweens.MoveLocal(t, Axis::Y, 4.0f, 1.0f).SetEase(Ease::InQuad);
  app.RunFor(0.5, 0.1);
  EXPECT_NEAR(t.localPosition().x, 2.0f, 1e-5f);  // half of the way from 1
  EXPECT_NEAR(t.localPosition().y, 2.5f, 1e-5f);  // a quarter of the way from 2
  EXPECT_EQ(t.localPosition().z, 3.0f);
}

TEST_F(TweenTest, ATweenEndsOnTheFirstFrameItsDurationHasPassed) {
  bool done = false;
  tweens.MoveLocal(door->transform(), Axis::Z, 0, 0.5f).OnComplete([&] { done = true; });
  // Thirty steps of 1/60 add up to 0.5 seconds. Rounding in that sum must not push the end to
  // frame 31.
  EXPECT_EQ(FramesUntil(done, Frame), 30);

  // Made during a frame's Update, it first moves on the next frame: 30 more frames.
  done = false;
  auto* starter = door->AddComponent<Starter>();
  starter->onFirstUpdate = [&] {
    tweens.MoveLocal(door->transform(), Axis::Z, 1, 0.5f).OnComplete([&] { done = true; });
  };
  EXPECT_EQ(FramesUntil(done, Frame), 31);
}

TEST_F(TweenTest, CallbacksOfOneFrameRunInTheOrderTheTweensEnded) {
  std::vector<std::string> order;
  Transform& t = door->transform();
  // The label is captured by value because the returned callback outlives this call; the list is
  // captured by reference so that all callbacks share it.
  auto note = [&](std::string s) { return [&order, s] { order.push_back(s); }; };
  tweens.MoveLocal(t, Axis::X, 0, 0.5f).OnComplete(note("x 0.50"));
  tweens.MoveLocal(t, Axis::Y, 0, 0.45f).OnComplete(note("y 0.45"));
  tweens.MoveLocal(t, Axis::Z, 0, 0.5f).OnStepComplete(note("z step")).OnComplete([&] {
    order.push_back("z 0.50");
    // A tween made in a callback waits for the next frame.
    tweens.FadeAlpha(*door->AddComponent<FakeGraphic>(), 0, 0.01f).OnComplete(note("fade"));
  });
  app.RunFor(0.5, 0.1);  // all three end in the fifth frame
  // y was made second but ran out at 0.45, before the others at 0.5, so it comes first. x and z
  // tie and keep the order they were made in, and z's step callback precedes its completion.
  EXPECT_THAT(order, ElementsAre("y 0.45", "x 0.50", "z step", "z 0.50"));
  // The fade was made during the fifth frame, so its 0.01 seconds pass within this sixth one.
  app.Step(0.1);
  EXPECT_EQ(order.back(), "fade");
}

TEST_F(TweenTest, AFadeBackAndForthCountsItsLoopsAndEndsOnTheLastPass) {
  auto* graphic = app.CreateObject("HelpMsg")->AddComponent<FakeGraphic>();
  std::vector<float> alphaAtEachPass;
  std::vector<double> completedAt;
  // The start value is given as well as the end. Five passes of 0.7 seconds take 3.5 seconds, and
  // an odd number of back-and-forth passes ends on the target, 0.
  tweens.FadeAlpha(*graphic, 1, 0, 0.7f)
      .SetLoops(5, LoopType::Yoyo)
      .OnStepComplete([&] { alphaAtEachPass.push_back(graphic->value); })
      .OnComplete([&] { completedAt.push_back(app.Time().time); });
  app.RunFor(1.05, Frame);
  // 1.05 seconds is one and a half passes: down to 0, then 0.35 of 0.7 seconds back up.
  EXPECT_NEAR(graphic->value, 0.5f, 0.02f) << "halfway back up in the second pass";
  app.RunFor(5.0, Frame);
  EXPECT_THAT(alphaAtEachPass, ElementsAre(0.0f, 1.0f, 0.0f, 1.0f, 0.0f));
  ASSERT_EQ(completedAt.size(), 1u);
  // The tween ends on the first frame at or after 3.5 seconds, so the recorded time may be off by
  // up to a frame.
  EXPECT_NEAR(completedAt[0], 3.5, Frame);
  EXPECT_EQ(graphic->value, 0.0f);
}

TEST_F(TweenTest, AnEndlessYawSwayRetracesItsEasedCurve) {
  Transform& cam = door->transform();
  float startYaw = cam.localEulerAngles().y;  // 30
  int swings = 0;
  // The first pass goes from 30 down to 20 and the next one comes back up, without end.
  TweenHandle sway = tweens.RotateYawTo(cam, startYaw - 10, 1.0f)
                         .SetEase(Ease::InSine)
                         .SetLoops(-1, LoopType::Yoyo)
                         .OnStepComplete([&] { ++swings; });
  // A quarter of the time in, an ease-in sine has covered 7.6 % of the way; a quarter of
  // the time into the way back it is where the way out was at three quarters (61.7 %).
  app.RunFor(0.25, 0.05);
  EXPECT_NEAR(cam.localEulerAngles().y, startYaw - 10 * 0.0761205f, 1e-3f);
  app.RunFor(1.0, 0.05);
  // At 1.25 seconds the way back is a quarter done, so the curve is read at 0.75: 1 - cos(67.5
  // degrees) = 0.6173, a yaw of about 23.83. Easing the way back afresh would give a different
  // yaw.
  EXPECT_NEAR(cam.localEulerAngles().y, startYaw - 10 * 0.6173166f, 1e-3f);
  app.RunFor(8.75, 0.05);  // ten seconds in all
  EXPECT_EQ(swings, 10);
  // Ten passes are an even number, so the camera is back where it began.
  EXPECT_NEAR(cam.localEulerAngles().y, startYaw, 1e-3f);
  EXPECT_TRUE(sway.IsActive());
  sway.Kill();
  EXPECT_FALSE(sway.IsActive());
  app.RunFor(1.0, 0.05);
  EXPECT_EQ(swings, 10);
}

TEST_F(TweenTest, RestartLoopsCarryTheTimeOfALongFrameIntoTheNextPass) {
  Transform& t = door->transform();
  std::vector<float> xAtEachPass;
  // No loop type is given, and each pass starts again from x = 1.
  tweens.MoveLocal(t, Axis::X, 4, 0.3f).SetLoops(3).OnStepComplete([&] {
    xAtEachPass.push_back(t.localPosition().x);
  });
  app.Step(1.0 / 3.0);  // one pass and a ninth of the next
  EXPECT_NEAR(t.localPosition().x, 1 + 3 * (1.0f / 9.0f), 1e-4f);
  app.Step(1.0 / 3.0);
  app.Step(1.0 / 3.0);
  // Three frames make 1.0 second, more than the 0.9 of all three passes. The callback must see x
  // at the pass's end, 4, before the leftover time moves it into the next pass.
  EXPECT_THAT(xAtEachPass, ElementsAre(4.0f, 4.0f, 4.0f));
  EXPECT_EQ(t.localPosition().x, 4.0f);
}

TEST_F(TweenTest, TweensOfNoLengthEndAtOnceAndEndlessOnesPassOnceAFrame) {
  Transform& t = door->transform();
  int passes = 0;
  bool done = false;
  tweens.MoveLocal(t, Axis::X, 2, 0).OnComplete([&] { done = true; });
  // About 16.7 million passes of this length would fit in one frame. An endless tween this short
  // is held to one pass a frame, so three steps give three.
  tweens.MoveLocal(t, Axis::Y, 5, 1e-9f).SetLoops(-1).OnStepComplete([&] { ++passes; });
  app.Step(Frame);
  EXPECT_TRUE(done);
  EXPECT_EQ(t.localPosition().x, 2.0f);
  app.Step(Frame);
  app.Step(Frame);
  EXPECT_EQ(passes, 3);
}

TEST_F(TweenTest, KillStopsWhereItIsOrCompletesOnce) {
  Transform& t = door->transform();
  int completions = 0;
  TweenHandle z = tweens.MoveLocal(t, Axis::Z, 13, 1.0f).OnComplete([&] { ++completions; });
  TweenHandle x = tweens.MoveLocal(t, Axis::X, 11, 1.0f).OnComplete([&] { ++completions; });
  app.RunFor(0.5, 0.1);
  z.Kill();
  // z was halfway from 3 to 13, so it stays at 8. A plain Kill does not run the completion
  // callback, which is why the count below is 1.
  EXPECT_NEAR(t.localPosition().z, 8.0f, 1e-4f);
  x.Kill(true);
  EXPECT_EQ(t.localPosition().x, 11.0f);
  EXPECT_EQ(completions, 1);
  // The tween has already ended, so a second completing Kill must not raise the callback again.
  x.Kill(true);
  app.RunFor(1.0, 0.1);
  EXPECT_EQ(completions, 1);
  EXPECT_NEAR(t.localPosition().z, 8.0f, 1e-4f);
}

TEST_F(TweenTest, KillingTheTweensOfAnObjectLeavesOthersRunning) {
  GameObject* other = app.CreateObject("Other");
  bool otherDone = false;
  int doorCallbacks = 0;
  tweens.MoveLocal(door->transform(), Axis::X, 0, 0.2f).OnComplete([&] { ++doorCallbacks; });
  tweens.RotateYawTo(door->transform(), 0, 0.2f).OnComplete([&] { ++doorCallbacks; });
  tweens.MoveLocal(other->transform(), Axis::X, 5, 0.2f).OnComplete([&] { otherDone = true; });
  // Naming the object ends both the move and the turn, though they were started on its Transform.
  tweens.KillTweensOf(*door);
  app.RunFor(0.5, 0.1);
  EXPECT_EQ(doorCallbacks, 0);
  EXPECT_TRUE(otherDone);
}

TEST_F(TweenTest, ACallbackThatKillsATweenDueLaterInTheFrameStopsItsCallback) {
  std::vector<std::string> order;
  TweenHandle later = tweens.MoveLocal(door->transform(), Axis::X, 0, 0.5f).OnComplete([&] {
    order.push_back("later");
  });
  // Made second but due at 0.45, this tween's callback runs before that of the other, due at 0.5
  // in the same frame. By then both have run out of time, so the kill has to cancel a callback
  // already due.
  tweens.MoveLocal(door->transform(), Axis::Y, 0, 0.45f).OnComplete([&] {
    order.push_back("first");
    later.Kill();
  });
  app.RunFor(0.5, 0.1);
  EXPECT_THAT(order, ElementsAre("first"));
}

TEST_F(TweenTest, ATweenOfADestroyedObjectOrGraphicEndsWithoutCallbacks) {
  GameObject* drawer = app.CreateObject("Drawer");
  auto* graphic = app.CreateObject("Text")->AddComponent<FakeGraphic>();
  int callbacks = 0;
  tweens.MoveLocal(drawer->transform(), Axis::Z, 1, 0.5f).OnComplete([&] { ++callbacks; });
  TweenHandle fade = tweens.FadeAlpha(*graphic, 0, 0.5f).OnComplete([&] { ++callbacks; });
  app.RunFor(0.2, 0.1);
  app.Destroy(drawer);
  // Here only the component is destroyed, while above a whole object is. Both tweens are 0.2
  // seconds into their 0.5 at this point.
  app.Destroy(graphic);
  app.RunFor(1.0, 0.1);
  EXPECT_EQ(callbacks, 0);
  EXPECT_EQ(tweens.ActiveCount(), 0);
  EXPECT_FALSE(fade.IsActive());
  fade.SetLoops(3).Kill(true);  // harmless on an ended tween
}

}  // namespace
}  // namespace egress::testing
