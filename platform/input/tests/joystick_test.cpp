/*
 * Checks the stick's arithmetic by calling its pointer hooks directly, and the path from touches
 * through the UI to the stick by stepping an App frame by frame. The fixture sets a 1000 x 500
 * pixel screen and a canvas scale of 2, so its canvas lengths are half the pixel lengths. Touches
 * fed to Input show their effect only after the next app.Step. The last test loads controls from
 * scene text and checks that bad field values are reported.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/engine/App.h"
#include "platform/engine/SceneValidator.h"
#include "platform/engine/TemplateLibrary.h"
#include "platform/engine/tests/TestSupport.h"
#include "platform/input/Input.h"
#include "platform/input/Joystick.h"
#include "platform/input/TouchKeyButton.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/UiSystem.h"

namespace egress::input {

// A stick that appears where the finger touches, as the HUD's movement stick does.
class FloatingStick : public Joystick {
 public:
  // The background has to be moved before the base hook runs, because OnDrag measures the offset
  // from the background's rectangle. The other way round, the first vector would be taken from the
  // old place.
  void OnPointerDown(const ui::PointerEventData& event) override {
    background->PlacePivotAt(ScreenToCanvas(event.position));
    background->gameObject().SetActive(true);
    Joystick::OnPointerDown(event);
  }
  // In the test below the background is a child of the stick's object, so hiding it leaves the
  // stick itself enabled for the next touch.
  void OnPointerUp(const ui::PointerEventData& event) override {
    background->gameObject().SetActive(false);
    Joystick::OnPointerUp(event);
  }
};

namespace {

constexpr double Frame = 1.0 / 60;

class Sticks : public ::testing::Test {
 protected:
  testing::TempDir dir;
  App app{testing::TestOptions(dir)};
  Input& input = app.Service<Input>();
  GameObject* canvas = nullptr;

  Sticks() {
    app.Service<ui::UiSystem>().SetScreenSize({1000, 500});
    canvas = app.CreateObject("Canvas");
    canvas->AddComponent<ui::Canvas>()->scaleFactor = 2;  // 500 x 250 canvas units
  }
  ui::UiRect* Rect(GameObject* o, GameObject* parent, Vector2 centre, Vector2 size) {
    o->transform().SetParent(&parent->transform(), false);
    auto* r = o->AddComponent<ui::UiRect>();
    // With both anchors on the parent's lower left corner, the position is measured from there and
    // sizeDelta is the whole size.
    r->anchorMin = r->anchorMax = {0, 0};
    r->anchoredPosition = centre;
    r->sizeDelta = size;
    return r;
  }
  // A fixed stick: background of radius 50 canvas units centred at (100, 100), that is
  // radius 100 pixels around (200, 200) on the screen.
  Joystick* FixedStick() {
    GameObject* o = app.CreateObject("Stick");
    Rect(o, canvas, {100, 100}, {100, 100});
    o->AddComponent<ui::Image>();
    auto* stick = o->AddComponent<Joystick>();
    GameObject* handle = app.CreateObject("Handle");
    stick->handle = Rect(handle, o, {0, 0}, {20, 20});
    return stick;
  }
  Vector2 DragTo(Joystick* stick, Vector2 screenPoint) {
    ui::PointerEventData e;
    e.position = screenPoint;
    // The press hook also runs the drag calculation. Repeated calls need no release between them,
    // since each computes the vector afresh.
    stick->OnPointerDown(e);
    return stick->Direction();
  }
};

void ExpectNear(Vector2 actual, Vector2 expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4);
  EXPECT_NEAR(actual.y, expected.y, 1e-4);
}

TEST_F(Sticks, TheInputIsTheOffsetInBackgroundRadiiAtMostOneLong) {
  Joystick* stick = FixedStick();
  struct Case {
    Vector2 screen;
    Vector2 input;
  };
  // (250, 200) is (125, 100) on the canvas, 25 units right of the centre, and 25 / 50 gives 0.5.
  // (300, 300) gives (1, 1), which is 1.414 long and is scaled back to 0.7071 on each axis.
  const Case cases[] = {
      {{250, 200}, {0.5f, 0}},
      {{200, 100}, {0, -1}},
      {{200, 500}, {0, 1}},  // beyond the rim
      {{300, 300}, {0.70711f, 0.70711f}},
      {{205, 200}, {0.05f, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.screen));
    ExpectNear(DragTo(stick, c.screen), c.input);
  }
  stick->handleRange = 0.5f;
  DragTo(stick, {300, 200});
  EXPECT_EQ(stick->handle->anchoredPosition, Vector2(25, 0)) << "half a radius of 50 units";

  stick->deadZone = 0.1f;
  // The vector is 0.05 long here, under the dead zone of 0.1.
  ExpectNear(DragTo(stick, {205, 200}), {0, 0});
  stick->axisOptions = Joystick::AxisOptions::Horizontal;
  // The full vector would be (0.5, 0.6); each axis option keeps one part of it.
  ExpectNear(DragTo(stick, {250, 260}), {0.5f, 0});
  stick->axisOptions = Joystick::AxisOptions::Vertical;
  ExpectNear(DragTo(stick, {250, 260}), {0, 0.6f});
}

TEST_F(Sticks, SnappingTakesTheNearestOfEightDirections) {
  Joystick* stick = FixedStick();
  stick->snapX = stick->snapY = true;
  struct Case {
    float degrees;
    Vector2 snapped;
  };
  // Each compass point owns 45 degrees, so x alone gives way to the diagonal at 22.5 degrees and
  // the diagonal to y alone at 67.5. The cases at 10, 30, 60 and 80 lie on either side of these
  // borders.
  const Case cases[] = {{10, {1, 0}},   {30, {1, 1}},   {45, {1, 1}},    {60, {1, 1}},
                        {80, {0, 1}},   {135, {-1, 1}}, {-170, {-1, 0}}, {-100, {0, -1}},
                        {-60, {1, -1}}, {0, {1, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.degrees);
    float r = c.degrees * 3.14159265f / 180;
    EXPECT_EQ(DragTo(stick, {200 + 80 * std::cos(r), 200 + 80 * std::sin(r)}), c.snapped);
  }
  // Snapping one axis leaves the other as it is.
  stick->snapY = false;
  // The vector is (0.8, 0.6): x is snapped to 1 and y is read as it is.
  Vector2 d = DragTo(stick, {280, 260});
  EXPECT_EQ(d.x, 1);
  EXPECT_NEAR(d.y, 0.6f, 1e-4);
  stick->axisOptions = Joystick::AxisOptions::Horizontal;
  // The vertical part is dropped before snapping, so a push of 0.01 to the right still reads 1.
  // With Both, the vertical 0.9 would win and x would read 0.
  EXPECT_EQ(DragTo(stick, {201, 290}).x, 1) << "on one axis only the sign is left";
}

TEST_F(Sticks, AFingerDrivesTheStickAndItsReleaseCentresIt) {
  Joystick* stick = FixedStick();
  int taps = 0;
  input.fingerTap.Subscribe([&](const Finger&) { ++taps; });
  input.TouchDown(0, {200, 200});
  app.Step(Frame);
  EXPECT_TRUE(stick->IsPressed());
  input.TouchMove(0, {200, 260});
  app.Step(Frame);
  ExpectNear(stick->Direction(), {0, 0.6f});
  // 0.6 of the radius of 50 canvas units, at the default handleRange of 1.
  ExpectNear(stick->handle->anchoredPosition, {0, 30});
  input.TouchMove(0, {900, 260});  // far outside: still this stick's finger
  app.Step(Frame);
  EXPECT_NEAR(stick->Direction().Magnitude(), 1, 1e-4);
  input.TouchUp(0, {900, 260});
  app.Step(Frame);
  EXPECT_FALSE(stick->IsPressed());
  EXPECT_EQ(stick->Direction(), Vector2(0, 0));
  EXPECT_EQ(stick->handle->anchoredPosition, Vector2(0, 0));
  // The finger lifted about 700 pixels from where it touched, far beyond tapDistance, and the
  // stick had taken it; either rules out a tap.
  EXPECT_EQ(taps, 0);
}

TEST_F(Sticks, AFloatingStickCentresWhereTheFingerTouches) {
  GameObject* area = app.CreateObject("Area");  // the left half of the screen
  // Reaches from 0 to 250 canvas units both ways, which is 0 to 500 pixels.
  Rect(area, canvas, {125, 125}, {250, 250});
  area->AddComponent<ui::Image>();
  auto* stick = area->AddComponent<FloatingStick>();
  GameObject* background = app.CreateObject("Background");
  stick->background = Rect(background, area, {0, 0}, {100, 100});
  background->SetActive(false);

  input.TouchDown(0, {300, 300});
  app.Step(Frame);
  EXPECT_TRUE(background->activeSelf());
  // The touch at pixel (300, 300) divided by the scale of 2.
  EXPECT_EQ(stick->background->CanvasRect().center(), Vector2(150, 150));
  ExpectNear(stick->Direction(), {0, 0});
  input.TouchMove(0, {250, 300});
  app.Step(Frame);
  // 50 pixels to the left are 25 canvas units, half the radius.
  ExpectNear(stick->Direction(), {-0.5f, 0});
  input.TouchUp(0, {250, 300});
  app.Step(Frame);
  EXPECT_FALSE(background->activeSelf());
  EXPECT_EQ(stick->Direction(), Vector2(0, 0));
}

TEST_F(Sticks, TouchControlsComeFromSceneFiles) {
  // The Joystick names its handle by path but gives no background, which leaves Awake to fill in
  // the object's own UiRect.
  app.templates().Add("Controls", R"({"template": "Controls", "object": {
    "name": "Controls", "components": [{"type": "Canvas"}], "children": [
      {"name": "Stick", "components": [
        {"type": "UiRect"}, {"type": "Image"},
        {"type": "Joystick", "deadZone": 0.2, "axisOptions": "Horizontal", "snapX": true,
         "handle": "Stick/Handle"}],
       "children": [{"name": "Handle", "components": [{"type": "UiRect"}]}]},
      {"name": "Throw", "components": [{"type": "TouchKeyButton", "key": "M"}]}]}})");
  GameObject* controls = app.Instantiate("Controls", {}, {});
  ASSERT_NE(controls, nullptr);
  auto* stick = controls->transform().Find("Stick")->gameObject().GetComponent<Joystick>();
  EXPECT_FLOAT_EQ(stick->deadZone, 0.2f);
  EXPECT_EQ(stick->axisOptions, Joystick::AxisOptions::Horizontal);
  EXPECT_TRUE(stick->snapX);
  EXPECT_EQ(stick->handle.Get(),
            controls->transform().Find("Stick/Handle")->gameObject().GetComponent<ui::UiRect>());
  EXPECT_EQ(stick->background.Get(), stick->GetComponent<ui::UiRect>()) << "its own rectangle";
  auto* key = controls->transform().Find("Throw")->gameObject().GetComponent<TouchKeyButton>();
  EXPECT_EQ(key->key, KeyCode::M);

  // Two different mistakes: "Shift" is not a key name, as only LeftShift and RightShift exist, and
  // 2 lies above the 0 to 1 range registered for deadZone. Expecting both shows that validation
  // goes on after the first.
  auto file = dir.Write("levels/Bad.json", R"({"scene": "Bad", "objects": [{"name": "K",
      "components": [{"type": "TouchKeyButton", "key": "Shift"},
                     {"type": "Joystick", "deadZone": 2}]}]})");
  std::vector<LoadProblem> problems = ValidateSceneFile(app, file);
  // Ends the test on a wrong count, before the entries are indexed.
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_EQ(problems[0].field, "key");
  EXPECT_EQ(problems[1].field, "deadZone");
}

}  // namespace
}  // namespace egress::input
