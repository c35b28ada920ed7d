/*
 * Checks which touches Input reports as taps, how it tracks several fingers at once, and how
 * virtual axes behave before and after registration. The touch tests feed down, move and up
 * events, then step the app, because the events take effect in the next frame. The fixture's
 * listener writes each tap into a list of strings, which a test compares or clears between parts.
 * The axis test needs no screen and works on an app of its own.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/engine/App.h"
#include "platform/engine/tests/TestSupport.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSystem.h"

namespace egress::input {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr double Frame = 1.0 / 60;

class Taps : public ::testing::Test {
 protected:
  testing::TempDir dir;
  App app{testing::TestOptions(dir)};
  Input& input = app.Service<Input>();
  std::vector<std::string> taps;

  Taps() {
    app.Service<ui::UiSystem>().SetScreenSize({1000, 500});
    // Records the start position, not the last one, so a finger that slid still reads as where it
    // first touched.
    input.fingerTap.Subscribe([this](const Finger& f) {
      taps.push_back(std::to_string(f.index) + " at " +
                     std::to_string(int(f.startScreenPosition.x)) + "," +
                     std::to_string(int(f.startScreenPosition.y)));
    });
  }
  // A button in the lower left corner, 100 x 100 pixels.
  ui::Button* AddButton() {
    GameObject* canvas = app.CreateObject("Canvas");
    canvas->AddComponent<ui::Canvas>();
    GameObject* o = app.CreateObject("Pause");
    o->transform().SetParent(&canvas->transform(), false);
    auto* r = o->AddComponent<ui::UiRect>();
    // With anchors and pivot in the corner the button spans 0 to 100 on both axes, so a touch at
    // (50, 50) lands in its middle.
    r->anchorMin = r->anchorMax = r->pivot = {0, 0};
    o->AddComponent<ui::Image>();
    return o->AddComponent<ui::Button>();
  }
};

struct TapCase {
  const char* name;
  int framesHeld;  // frames from the touch to the lift
  Vector2 liftedAt;
  bool tap;
};

// The cases sit on both sides of each limit. 15 frames of 1/60 s are 0.25 s and still a tap, 16
// are about 0.267 s and not. Sliding to (515, 262) is sqrt(225 + 144) = 19.2 px, within 25; (530,
// 250) is 30 px away.
TEST_F(Taps, ATapIsAShortTouchThatStaysInPlace) {
  // The finger touches (500, 250); a tap lasts at most 0.25 s and moves at most 25 px.
  const TapCase cases[] = {
      {"lifted on the next frame", 1, {500, 250}, true},
      {"slid a little", 5, {515, 262}, true},
      {"held 15 frames", 15, {500, 250}, true},
      {"held 16 frames", 16, {500, 250}, false},
      {"dragged away", 3, {530, 250}, false},
  };
  for (const TapCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The list is shared by the cases, so a tap from the last one must not count here.
    taps.clear();
    input.TouchDown(3, {500, 250});
    app.Step(Frame);
    // Starts at 1 because the step after the touch is already the first held frame. With
    // framesHeld = 1 no move is fed at all.
    for (int i = 1; i < c.framesHeld; ++i) {
      input.TouchMove(3, c.liftedAt);
      app.Step(Frame);
    }
    input.TouchUp(3, c.liftedAt);
    app.Step(Frame);
    if (c.tap)
      EXPECT_THAT(taps, ElementsAre("3 at 500,250")) << "where the finger first touched";
    else
      EXPECT_THAT(taps, IsEmpty());
  }
}

TEST_F(Taps, FingersAreTrackedApartAndTapAtTheStartOfTheirFrame) {
  std::vector<int64_t> tapFrames;
  input.fingerTap.Subscribe([&](const Finger&) { tapFrames.push_back(app.Time().frameCount); });
  input.TouchDown(0, {100, 100});  // holds the stick
  app.Step(Frame);
  // The second finger comes down while the first is still held, and each must keep its own start
  // and current position.
  input.TouchDown(1, {800, 300});
  input.TouchMove(0, {140, 100});
  app.Step(Frame);
  ASSERT_EQ(input.fingers().size(), 2u);
  EXPECT_EQ(input.fingers()[0].screenPosition, Vector2(140, 100));
  EXPECT_EQ(input.fingers()[1].startScreenPosition, Vector2(800, 300));
  input.TouchUp(1, {800, 300});
  app.Step(Frame);
  EXPECT_THAT(taps, ElementsAre("1 at 800,300"));
  // The lift is fed after the second frame and heard while frameCount is 3, so the tap belongs to
  // the frame that takes in the lift.
  EXPECT_THAT(tapFrames, ElementsAre(3));
  ASSERT_EQ(input.fingers().size(), 1u);
  EXPECT_EQ(input.fingers()[0].index, 0);

  // A finger that touches again without having lifted lifts first.
  std::vector<int> ups;
  input.fingerUp.Subscribe([&](const Finger& f) { ups.push_back(f.index); });
  // Finger 0 is still down from the first part. The old touch ends with fingerUp and the new one
  // replaces it, so the list keeps a single entry.
  input.TouchDown(0, {10, 10});
  app.Step(Frame);
  EXPECT_THAT(ups, ElementsAre(0));
  EXPECT_EQ(input.fingers().size(), 1u);
  EXPECT_EQ(input.fingers()[0].startScreenPosition, Vector2(10, 10));
}

TEST_F(Taps, AFingerThatAControlTookIsNoTap) {
  ui::Button* pause = AddButton();
  int clicks = 0;
  pause->onClick.AddListener([&] { ++clicks; });
  input.TouchDown(0, {50, 50});
  app.Step(Frame);
  EXPECT_TRUE(input.fingers()[0].handledByUi);
  input.TouchUp(0, {50, 50});
  app.Step(Frame);
  EXPECT_EQ(clicks, 1);
  EXPECT_THAT(taps, IsEmpty());

  // With this set, one touch both clicks the button and counts as a tap. The click count runs on
  // from the first part, hence 2.
  input.tapsThroughUi = true;
  input.TouchDown(0, {50, 50});
  app.Step(Frame);
  input.TouchUp(0, {50, 50});
  app.Step(Frame);
  EXPECT_EQ(clicks, 2);
  EXPECT_THAT(taps, ElementsAre("0 at 50,50"));

  // A picture that is no control lets the tap through.
  input.tapsThroughUi = false;
  // Only the button goes; its Image stays. The touch still starts over the UI, but no control
  // takes it.
  pause->set_enabled(false);
  taps.clear();
  input.TouchDown(0, {50, 50});
  app.Step(Frame);
  EXPECT_TRUE(input.fingers()[0].startedOverUi);
  input.TouchUp(0, {50, 50});
  app.Step(Frame);
  EXPECT_THAT(taps, ElementsAre("0 at 50,50"));
}

TEST(VirtualAxes, AreRegisteredOnDemandAndUnknownOnesReadZero) {
  testing::TempDir dir;
  App app(testing::TestOptions(dir));
  // Capture has to start before the first use of the unknown name, or its log line would be
  // missed.
  app.log().StartCapture();
  Input& input = app.Service<Input>();
  EXPECT_FALSE(input.AxisExists("Horizontal"));
  EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), 0);
  input.SetAxis("Horizontal", 0.5f);  // nothing to write to
  EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), 0);
  // The name was used three times while unregistered, by two reads and one write, yet it is logged
  // once.
  EXPECT_EQ(std::count_if(app.log().Captured().begin(), app.log().Captured().end(),
                          [](const std::string& l) {
                            return l.find("no virtual axis 'Horizontal'") != std::string::npos;
                          }),
            1)
      << "one line per unknown name";

  EXPECT_TRUE(input.RegisterAxis("Horizontal"));
  input.SetAxis("Horizontal", -0.75f);
  EXPECT_FALSE(input.RegisterAxis("Horizontal")) << "a second registration keeps the value";
  EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), -0.75f);
  EXPECT_TRUE(input.RegisterAxis("Mouse X"));
  input.SetAxis("Mouse X", 12.5f);  // look deltas are not held to -1..1
  EXPECT_FLOAT_EQ(input.GetAxis("Mouse X"), 12.5f);
  EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), -0.75f);
  // Taking an axis out makes its name unknown again.
  input.axes().Unregister("Mouse X");
  EXPECT_FALSE(input.AxisExists("Mouse X"));
}

}  // namespace
}  // namespace egress::input
