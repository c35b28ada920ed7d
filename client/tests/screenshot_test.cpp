// What the window tests read from a picture: brightness over rectangles given in screen
// points (y up) against pixel rows stored from the top.
#include <gtest/gtest.h>

#include "client/Screenshot.h"

namespace egress::client {
namespace {

// 4 x 2 pixels: the top row black, the bottom row grey 100 but its last pixel white.
Picture Small() {
  Picture p;
  p.width = 4;
  p.height = 2;
  p.rgb.assign(4 * 2 * 3, 0);
  for (size_t x = 0; x < 4; ++x)
    for (size_t c = 0; c < 3; ++c)
      p.rgb[(4 + x) * 3 + c] = x == 3 ? 255 : 100;
  return p;
}

TEST(PictureTest, MeanDifferenceOverARectangle) {
  const Picture a = Small();
  Picture b = a;
  b.rgb[0] = b.rgb[1] = b.rgb[2] = 200;  // the top-left pixel lit
  Picture wide = a;
  wide.width = 8;
  wide.height = 1;
  struct Case {
    const char* what;
    const Picture& other;
    ui::Rect rect;
    float expected;
  };
  const Case cases[] = {
      {"the same picture", a, {{0, 0}, {4, 2}}, 0},
      {"one pixel of eight changed", b, {{0, 0}, {4, 2}}, 200.0f / 8},
      {"the upper row is y 1..2", b, {{0, 1}, {4, 1}}, 200.0f / 4},
      {"the lower row did not change", b, {{0, 0}, {4, 1}}, 0},
      {"clipped to the picture", b, {{-10, 1}, {11, 5}}, 200.0f / 1},
      {"outside the picture", b, {{10, 10}, {2, 2}}, 0},
      {"another size", wide, {{0, 0}, {4, 2}}, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(a.MeanDifference(c.other, c.rect), c.expected, 0.01f);
  }
}

TEST(PictureTest, BrightnessIsReadWithTheRowsFromTheTop) {
  const Picture p = Small();
  EXPECT_NEAR(p.MeanLuma({{0, 0}, {4, 1}}), (3 * 100 + 255) / 4.0f, 0.01f);
  EXPECT_NEAR(p.MeanLuma({{0, 1}, {4, 1}}), 0, 0.01f);
  EXPECT_NEAR(p.BrightShare({{0, 0}, {4, 2}}, 200), 1.0f / 8, 0.001f);
}

}  // namespace
}  // namespace egress::client
