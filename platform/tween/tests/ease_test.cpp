/*
 * Runs the same checks on each easing curve: both ends are exact, times outside 0 to 1 are
 * clamped, and the curve never falls over a thousand steps. Each case pairs a curve with its
 * expected value a quarter of the way in.
 */
#include <gtest/gtest.h>

#include "platform/tween/Ease.h"

namespace egress {
namespace {

struct Curve {
  Ease ease;
  float atQuarter;  // share of the way a quarter of the time in
};

class EaseCurves : public ::testing::TestWithParam<Curve> {};

TEST_P(EaseCurves, StartAtZeroEndExactlyAtOneAndNeverTurnBack) {
  Ease e = GetParam().ease;
  EXPECT_EQ(Evaluate(e, 0), 0.0f);
  EXPECT_EQ(Evaluate(e, 1), 1.0f);
  EXPECT_EQ(Evaluate(e, 1.5f), 1.0f) << "clamped";
  EXPECT_EQ(Evaluate(e, -1), 0.0f) << "clamped";
  EXPECT_NEAR(Evaluate(e, 0.25f), GetParam().atQuarter, 1e-5f);
  float previous = 0;
  for (int i = 1; i <= 1000; ++i) {
    float v = Evaluate(e, i / 1000.0f);
    ASSERT_GE(v, previous) << "at " << i / 1000.0f;
    previous = v;
  }
}

INSTANTIATE_TEST_SUITE_P(
    All, EaseCurves,
    ::testing::Values(Curve{Ease::Linear, 0.25f}, Curve{Ease::InSine, 0.0761205f},
                      Curve{Ease::OutSine, 0.3826834f}, Curve{Ease::InOutSine, 0.1464466f},
                      Curve{Ease::InQuad, 0.0625f}, Curve{Ease::OutQuad, 0.4375f},
                      Curve{Ease::InOutQuad, 0.125f}));

}  // namespace
}  // namespace egress
