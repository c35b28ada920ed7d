/*
 * Checks where UI rectangles land and what pointers do with them. The first test feeds UiRect a
 * parent rectangle directly; the others build canvases on the fixture's 1000 x 500 screen and go
 * through the whole chain, from canvas units over the canvas scale to screen pixels. Pointer tests
 * send presses, moves and releases to the UI system in pixels and read the outcome from the
 * controls.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/tests/UiTestSupport.h"

namespace egress::ui {
namespace {

// One placement: the five settings of a rectangle and where it should lie.
struct RectCase {
  const char* name;
  Vector2 anchorMin, anchorMax, anchoredPosition, sizeDelta, pivot;
  Rect expected;  // inside a parent at (100, 50) of 200 x 100
};

TEST(UiRectLayout, PlacesByAnchorsPivotPositionAndSize) {
  // The size is the parent's share between the anchors plus sizeDelta, and the pivot is put at the
  // anchors, moved by anchoredPosition. For the top bar the width is 200 + 0 and the height 0 +
  // 30; its pivot is its upper edge, which lies at the parent's top, 150, so the bar starts at
  // 120.
  const RectCase cases[] = {
      {"centred",
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {0, 0},
       {20, 10},
       {0.5f, 0.5f},
       {{190, 95}, {20, 10}}},
      {"moved", {0.5f, 0.5f}, {0.5f, 0.5f}, {5, -5}, {20, 10}, {0.5f, 0.5f}, {{195, 90}, {20, 10}}},
      {"lower left pivot", {0, 0}, {0, 0}, {10, 10}, {20, 10}, {0, 0}, {{110, 60}, {20, 10}}},
      {"upper right corner", {1, 1}, {1, 1}, {0, 0}, {20, 10}, {1, 1}, {{280, 140}, {20, 10}}},
      {"stretched", {0, 0}, {1, 1}, {0, 0}, {0, 0}, {0.5f, 0.5f}, {{100, 50}, {200, 100}}},
      {"stretched with margins",
       {0, 0},
       {1, 1},
       {0, 0},
       {-20, -10},
       {0.5f, 0.5f},
       {{110, 55}, {180, 90}}},
      {"top bar", {0, 1}, {1, 1}, {0, 0}, {0, 30}, {0.5f, 1}, {{100, 120}, {200, 30}}},
  };
  for (const RectCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Stands alone without a game object, since RectIn needs only the fields and the parent's
    // rectangle.
    UiRect r;
    r.anchorMin = c.anchorMin;
    r.anchorMax = c.anchorMax;
    r.anchoredPosition = c.anchoredPosition;
    r.sizeDelta = c.sizeDelta;
    r.pivot = c.pivot;
    EXPECT_EQ(r.RectIn({{100, 50}, {200, 100}}), c.expected);
  }
}

class Layout : public testing::UiFixture {};

TEST_F(Layout, CanvasesScaleToTheScreen) {
  auto* canvas = CanvasObject("Canvas")->GetComponent<Canvas>();
  canvas->scaleMode = Canvas::ScaleMode::ScaleWithScreenSize;
  canvas->referenceResolution = {500, 500};
  struct Case {
    float match;
    float scale;
  };
  // A screen 1000 x 500 is twice the reference's width and equal to its height.
  for (Case c : {Case{0, 2}, Case{1, 1}, Case{0.5f, std::sqrt(2.0f)}}) {
    // Halfway, the two ratios are blended by their geometric mean, sqrt(2 * 1), and not by the
    // average of 1.5.
    canvas->matchWidthOrHeight = c.match;
    EXPECT_NEAR(canvas->ScaleFactor(), c.scale, 1e-5);
  }
  // Matching the width gives a scale of 2, so the canvas measures 1000 / 2 by 500 / 2 units.
  canvas->matchWidthOrHeight = 0;
  EXPECT_EQ(canvas->CanvasRect(), (Rect{{0, 0}, {500, 250}}));

  // A child in canvas units lands on the screen in pixels.
  GameObject* panel = Object("Panel", &canvas->gameObject());
  UiRect* rect = Placed(panel, {10, 20}, {30, 40});
  EXPECT_EQ(rect->ScreenRect(), (Rect{{20, 40}, {60, 80}}));
  // The pixel is divided by the scale first, giving (15, 25), and the pivot is then taken off.
  EXPECT_EQ(rect->ScreenPointToLocal({30, 50}), Vector2(5, 5)) << "from the pivot at (10, 20)";
  // Takes canvas units; with the pivot in the lower left corner, the rectangle's minimum lands on
  // the same point.
  rect->PlacePivotAt({100, 100});
  EXPECT_EQ(rect->CanvasRect().min, Vector2(100, 100));
}

TEST_F(Layout, ObjectsWithoutARectangleFillTheirParent) {
  GameObject* canvas = CanvasObject("Canvas");
  GameObject* panel = Object("Panel", canvas);
  Placed(panel, {100, 100}, {200, 100});
  GameObject* group = Object("Group", panel);  // no UiRect
  GameObject* item = Object("Item", group);
  UiRect* r = item->AddComponent<UiRect>();
  r->anchorMin = {0, 0};
  r->anchorMax = {1, 0};
  r->sizeDelta = {0, 10};
  r->pivot = {0.5f, 0};
  // The group passes on the panel's rectangle, so the item, stretched along the lower edge,
  // becomes 200 wide and 10 high.
  EXPECT_EQ(CanvasRectOf(*group), (Rect{{100, 100}, {200, 100}}));
  EXPECT_EQ(r->CanvasRect(), (Rect{{100, 100}, {200, 10}}));
}

TEST_F(Layout, PointersHitTheTopmostGraphicThatTakesThem) {
  GameObject* back = CanvasObject("Back", 0);
  GameObject* front = CanvasObject("Front", 5);
  // Along x, Low covers 0 to 100, Under 50 to 150 and Over 100 to 200, so each probe point below
  // has a known pile of buttons under it.
  auto* low = Widget<Button>("Low", back, {0, 0}, {100, 100});
  auto* under = Widget<Button>("Under", front, {50, 0}, {100, 100});
  auto* over = Widget<Button>("Over", front, {100, 0}, {100, 100});  // later sibling: on top
  auto* glass = Widget<Button>("Glass", front, {0, 0}, {300, 100});
  glass->GetComponent<Image>()->raycastTarget = false;  // drawn, but pointers pass through
  GameObject* world = Object("World");
  auto* worldCanvas = world->AddComponent<Canvas>();
  worldCanvas->renderMode = Canvas::RenderMode::WorldSpace;
  // Larger than the whole pile, but on a world space canvas, which the screen raycast leaves out:
  // the probe at x 500 finds nothing.
  Widget<Button>("Sign", world, {0, 0}, {1000, 1000});

  auto hitName = [&](Vector2 p) {
    Graphic* g = ui.Raycast(p);
    return g ? g->gameObject().name() : std::string("-");
  };
  EXPECT_EQ(hitName({25, 50}), "Low");
  EXPECT_EQ(hitName({75, 50}), "Under");
  EXPECT_EQ(hitName({125, 50}), "Over");
  EXPECT_EQ(hitName({500, 50}), "-");
  over->gameObject().SetActive(false);
  EXPECT_EQ(hitName({125, 50}), "Under");
  // The order is read when the ray is cast, so a change takes effect at the next one.
  front->GetComponent<Canvas>()->sortingOrder = -1;  // now behind the other canvas
  EXPECT_EQ(hitName({75, 50}), "Low");
  (void)low;
  (void)under;
}

TEST_F(Layout, AClickNeedsThePressAndTheReleaseOnTheSameControl) {
  GameObject* canvas = CanvasObject("Canvas");
  Object("Backdrop", canvas)->AddComponent<Image>();  // fills the canvas behind the buttons
  auto* button = Widget<Button>("Button", canvas, {0, 0}, {100, 100});
  // Without a rectangle of its own the label fills the button, so it is the label that the pointer
  // meets first, and the press has to pass from it to the button.
  GameObject* label = Object("Label", &button->gameObject());
  label->AddComponent<Text>()->text = "Go";  // a raycast target below the button
  Widget<Button>("Other", canvas, {200, 0}, {100, 100});
  int clicks = 0;
  button->onClick.AddListener([&] { ++clicks; });

  EXPECT_TRUE(ui.PointerDown(1, {50, 50}).handled);
  EXPECT_TRUE(button->isPressed());
  EXPECT_EQ(button->CurrentTint(), button->pressedColor);
  ui.PointerUp(1, {60, 60});
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(button->isPressed());

  ui.PointerDown(1, {50, 50});
  ui.PointerMove(1, {250, 50});
  // The press belongs to the first button and the release to the other, so neither counts it as a
  // click.
  ui.PointerUp(1, {250, 50});  // released over another button: no click anywhere
  EXPECT_EQ(clicks, 1);

  // A plain image is UI under the pointer but no control, so overUi is set and handled is not.
  // This lets a caller tell the two apart.
  PointerResult backdrop = ui.PointerDown(2, {500, 400});
  EXPECT_TRUE(backdrop.overUi);
  EXPECT_FALSE(backdrop.handled);
  ui.PointerUp(2, {500, 400});

  button->set_interactable(false);
  EXPECT_TRUE(ui.PointerDown(1, {50, 50}).handled) << "a disabled button still blocks";
  ui.PointerUp(1, {50, 50});
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(button->CurrentTint(), button->disabledColor);
}

TEST_F(Layout, DraggingASliderSetsItsValueAlongItsLength) {
  GameObject* canvas = CanvasObject("Canvas");
  canvas->GetComponent<Canvas>()->scaleFactor = 2;
  // Units 100 to 200 at scale 2 are 200 pixels of track, so x 250 is 50 / 200 = 0.25 along it.
  auto* slider = Widget<Slider>("Slider", canvas, {100, 100}, {100, 10});  // pixels 200..400
  ui.PointerDown(1, {250, 210});
  EXPECT_FLOAT_EQ(slider->value(), 0.25f);
  // The drag goes on outside the slider, and the value is held at the end of its range.
  ui.PointerMove(1, {1000, 210});
  EXPECT_FLOAT_EQ(slider->value(), 1);
  ui.PointerUp(1, {1000, 210});
  slider->direction = Slider::Direction::RightToLeft;
  // The same pixel measured from the other end gives 1 - 0.25.
  ui.PointerDown(1, {250, 210});
  EXPECT_FLOAT_EQ(slider->value(), 0.75f);
}

TEST_F(Layout, AClickFocusesAFieldAndAPressElsewhereEndsTheEdit) {
  GameObject* canvas = CanvasObject("Canvas");
  auto* field = Widget<InputField>("Field", canvas, {0, 0}, {100, 20});
  std::vector<std::string> ended;
  field->onEndEdit.AddListener([&](const std::string& t) { ended.push_back(t); });
  ui.PointerDown(1, {10, 10});
  ui.PointerUp(1, {10, 10});
  EXPECT_TRUE(field->isFocused());
  ui.TypeText("hi");
  // The press alone ends the edit; no release follows before the checks.
  ui.PointerDown(1, {500, 400});  // on nothing
  EXPECT_FALSE(field->isFocused());
  EXPECT_THAT(ended, ::testing::ElementsAre("hi"));
}

}  // namespace
}  // namespace egress::ui
