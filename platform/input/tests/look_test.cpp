/*
 * Feeds touches to Input, steps the app and reads the look axes after each frame, to pin down how
 * a finger's drag turns the view. The fixture sets up a look area with a button inside it; Drag
 * plays a whole touch and returns what the axes read frame by frame. What is fed shows only after
 * the next Step, so a test steps before it reads. The last test has no area and feeds look
 * straight to Input, to set delta axes against held ones.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/engine/App.h"
#include "platform/engine/tests/TestSupport.h"
#include "platform/input/Input.h"
#include "platform/input/TouchLookArea.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSystem.h"

namespace egress::input {
namespace {

constexpr double Frame = 1.0 / 60;

// A 1000 x 500 screen whose right 60 % turns the view, 0.1 look units a pixel, with a
// button in the lower right corner (100 x 100 pixels) inside the area.
class Look : public ::testing::Test {
 protected:
  // Declaration order matters here: app is built from dir, and input is taken from app.
  testing::TempDir dir;
  App app{testing::TestOptions(dir)};
  Input& input = app.Service<Input>();
  TouchLookArea* area = nullptr;
  int taps = 0;

  Look() {
    app.Service<ui::UiSystem>().SetScreenSize({1000, 500});
    area = app.CreateObject("MainCamera")->AddComponent<TouchLookArea>();
    // The left edge lies at 0.4 x 1000 = 400 px.
    area->areaMin = {0.4f, 0};
    area->sensitivity = 0.1f;
    GameObject* canvas = app.CreateObject("Canvas");
    canvas->AddComponent<ui::Canvas>();
    GameObject* o = app.CreateObject("Throw");
    o->transform().SetParent(&canvas->transform(), false);
    auto* r = o->AddComponent<ui::UiRect>();
    // Anchors and pivot share the screen corner, so the button covers x from 900 to 1000 and y
    // from 0 to 100.
    r->anchorMin = r->anchorMax = r->pivot = {1, 0};
    o->AddComponent<ui::Image>();
    o->AddComponent<ui::Button>();
    input.fingerTap.Subscribe([this](const Finger&) { ++taps; });
    app.Step(Frame);
  }
  Vector2 Axes() {
    return {input.GetAxis(Input::LookHorizontalAxis), input.GetAxis(Input::LookVerticalAxis)};
  }
  // Touches, drags by each step in turn (one a frame) and lifts; the look axes of each frame.
  std::vector<Vector2> Drag(int finger, Vector2 from, std::vector<Vector2> steps) {
    // Holds steps.size() + 2 entries: the touch, one for each step, and the lift. The first step
    // is therefore at index 1.
    std::vector<Vector2> seen;
    input.TouchDown(finger, from);
    app.Step(Frame);
    seen.push_back(Axes());
    for (Vector2 s : steps) {
      // Steps are offsets from the last position, so the lift below happens where the finger
      // already is and adds no movement.
      from = from + s;
      input.TouchMove(finger, from);
      app.Step(Frame);
      seen.push_back(Axes());
    }
    input.TouchUp(finger, from);
    app.Step(Frame);
    seen.push_back(Axes());
    return seen;
  }
};

TEST_F(Look, ADragInTheAreaTurnsTheViewByWhatItMovedEachFrame) {
  EXPECT_TRUE(input.AxisExists(Input::LookHorizontalAxis)) << "the area registers the axes";
  // At 0.1 units a pixel, 30 px gives 3 and (10, -20) gives (1, -2).
  std::vector<Vector2> seen = Drag(0, {600, 250}, {{30, 0}, {10, -20}, {0, 0}});
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[0], Vector2(0, 0)) << "the touch itself";
  EXPECT_EQ(seen[1], Vector2(3, 0));
  EXPECT_EQ(seen[2], Vector2(1, -2));
  EXPECT_EQ(seen[3], Vector2(0, 0)) << "held still: no look";
  EXPECT_EQ(seen[4], Vector2(0, 0));
  EXPECT_EQ(taps, 0) << "a drag of 45 px is no tap";

  area->invertY = true;
  seen = Drag(0, {600, 250}, {{0, 10}});
  EXPECT_EQ(seen[1], Vector2(0, -1));
}

TEST_F(Look, OnlyAFingerThatTouchesInsideAndNoControlTookLooks) {
  struct Case {
    const char* name;
    Vector2 touch;
    bool looks;
  };
  const Case cases[] = {
      {"inside", {450, 400}, true},
      {"left of the area (the stick's side)", {350, 400}, false},
      {"on the button inside the area", {950, 50}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Drag lifts its finger before it returns, so no case inherits a looking finger from the one
    // before. 50 px to the left makes -5.
    std::vector<Vector2> seen = Drag(1, c.touch, {{-50, 0}});
    EXPECT_EQ(seen[1], c.looks ? Vector2(-5, 0) : Vector2(0, 0));
  }
}

TEST_F(Look, ATouchThatStaysIsStillATapAndASecondFingerDoesNotLook) {
  Drag(0, {700, 200}, {});
  EXPECT_EQ(taps, 1);

  input.TouchDown(0, {600, 250});
  app.Step(Frame);
  input.TouchDown(1, {800, 250});
  app.Step(Frame);
  EXPECT_EQ(area->lookingFinger(), 0);
  // The second finger moves 100 px, which would add 10 to the axis if it counted.
  input.TouchMove(1, {900, 250});
  input.TouchMove(0, {620, 250});
  app.Step(Frame);
  EXPECT_EQ(Axes(), Vector2(2, 0)) << "the first finger's 20 px only";
  input.TouchUp(0, {620, 250});
  app.Step(Frame);
  EXPECT_EQ(area->lookingFinger(), -1);
  input.TouchMove(1, {950, 250});
  app.Step(Frame);
  EXPECT_EQ(Axes(), Vector2(0, 0)) << "a finger that touched while another looked stays out";

  // Switched off mid-drag: no more look, and the next drag looks again once it is back.
  input.TouchUp(1, {950, 250});
  input.TouchDown(2, {600, 250});
  app.Step(Frame);
  area->set_enabled(false);
  // These 40 px would read as 4 if the area were still on.
  input.TouchMove(2, {640, 250});
  app.Step(Frame);
  EXPECT_EQ(Axes(), Vector2(0, 0));
  input.TouchUp(2, {640, 250});
  app.Step(Frame);
  area->set_enabled(true);
  EXPECT_EQ(Drag(3, {600, 250}, {{10, 0}})[1], Vector2(1, 0));
}

TEST(DeltaAxes, StartEachFrameAtZeroAndSumWhatWasFed) {
  testing::TempDir dir;
  App app(testing::TestOptions(dir));
  Input& input = app.Service<Input>();
  input.RegisterAxis("Horizontal");
  input.SetAxis("Horizontal", 0.5f);
  // Two feeds before one frame add up: 2 + 1 = 3 across and -1 + 0 = -1 up.
  input.FeedLook({2, -1});
  input.FeedLook({1, 0});
  EXPECT_FLOAT_EQ(input.GetAxis(Input::LookHorizontalAxis), 0) << "fed for the next frame";
  app.Step(Frame);
  EXPECT_FLOAT_EQ(input.GetAxis(Input::LookHorizontalAxis), 3);
  EXPECT_FLOAT_EQ(input.GetAxis(Input::LookVerticalAxis), -1);
  app.Step(Frame);
  EXPECT_FLOAT_EQ(input.GetAxis(Input::LookHorizontalAxis), 0);
  EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), 0.5f) << "a held axis keeps its value";

  // A delta axis registered again stays a delta axis; adding to a held one adds once.
  EXPECT_FALSE(input.RegisterAxis(Input::LookHorizontalAxis));
  // 0.5 + 0.25 = 0.75. The second step shows that the addition is not applied again each frame.
  input.AddToAxis("Horizontal", 0.25f);
  app.Step(Frame);
  app.Step(Frame);
  EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), 0.75f);
}

}  // namespace
}  // namespace egress::input
