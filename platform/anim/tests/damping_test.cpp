#include <gtest/gtest.h>

#include <cmath>

#include "platform/anim/Damping.h"

namespace egress {
namespace {

// The closed form of a critically damped spring released at rest: the curve the stepped
// formula must follow, whatever the frame time.
float CriticallyDamped(float start, float target, float smoothTime, float t) {
  float omega = 2.0f / smoothTime;
  return target + (start - target) * (1 + omega * t) * std::exp(-omega * t);
}

// Lag and frame time of one run; tolerance only where a run compares with the closed form.
struct DampCase {
  float smoothTime;
  float deltaTime;
  float tolerance = 0;
};

class DampingFollows : public ::testing::TestWithParam<DampCase> {};

TEST_P(DampingFollows, TheClosedFormOfACriticallyDampedSpring) {
  const DampCase c = GetParam();
  DampState s{2.0f, 0};
  for (int frame = 1; frame * c.deltaTime <= 6 * c.smoothTime; ++frame) {
    s = SmoothDamp(s, -1.0f, c.smoothTime, c.deltaTime);
    ASSERT_NEAR(s.value, CriticallyDamped(2.0f, -1.0f, c.smoothTime, frame * c.deltaTime),
                c.tolerance)
        << "frame " << frame;
  }
  EXPECT_NEAR(s.value, -1.0f, 0.1f);
}

INSTANTIATE_TEST_SUITE_P(FrameTimes, DampingFollows,
                         ::testing::Values(DampCase{0.1f, 1 / 60.0f, 0.003f},
                                           DampCase{0.1f, 1 / 30.0f, 0.01f},
                                           DampCase{0.5f, 1 / 60.0f, 0.003f},
                                           DampCase{1.0f, 0.02f, 0.003f}));

class DampingNeverOvershoots : public ::testing::TestWithParam<DampCase> {};

TEST_P(DampingNeverOvershoots, ApproachesMonotonicallyAndArrives) {
  const DampCase c = GetParam();
  DampState s{0, 0};
  float previous = 0;
  for (int frame = 0; frame < 2000; ++frame) {
    s = SmoothDamp(s, 1.0f, c.smoothTime, c.deltaTime);
    ASSERT_LE(s.value, 1.0f) << "frame " << frame;
    ASSERT_GE(s.value, previous) << "frame " << frame;
    previous = s.value;
  }
  EXPECT_NEAR(s.value, 1.0f, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(FrameTimes, DampingNeverOvershoots,
                         ::testing::Values(DampCase{0.1f, 1 / 240.0f}, DampCase{0.1f, 1 / 60.0f},
                                           DampCase{0.1f, 1 / 3.0f}, DampCase{0.05f, 2.0f},
                                           DampCase{0.0f, 1 / 60.0f}, DampCase{1.0f, 1 / 60.0f}));

// A value still moving fast toward an old target is given a new one just ahead of it.
class DampingWithMomentum : public ::testing::TestWithParam<DampCase> {};

TEST_P(DampingWithMomentum, ANewTargetJustAheadIsNotPassed) {
  const DampCase c = GetParam();
  DampState s{0, 0};
  for (int frame = 0; frame < 5; ++frame)
    s = SmoothDamp(s, 10.0f, c.smoothTime, c.deltaTime);
  ASSERT_GT(s.velocity, 0);
  ASSERT_LT(s.value, 10.0f);
  float target = s.value + 0.001f;
  for (int frame = 0; frame < 200; ++frame) {
    s = SmoothDamp(s, target, c.smoothTime, c.deltaTime);
    ASSERT_LE(s.value, target) << "frame " << frame;
  }
  // Reversing: coming down onto a target below never dips under it.
  float low = s.value - 3.0f;
  for (int frame = 0; frame < 2000; ++frame) {
    s = SmoothDamp(s, low, c.smoothTime, c.deltaTime);
    ASSERT_GE(s.value, low) << "frame " << frame;
  }
  EXPECT_NEAR(s.value, low, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(FrameTimes, DampingWithMomentum,
                         ::testing::Values(DampCase{0.1f, 1 / 240.0f}, DampCase{0.1f, 1 / 60.0f},
                                           DampCase{0.5f, 1 / 3.0f}, DampCase{1.0f, 1 / 60.0f}));

TEST(Damping, AValueOnItsTargetStaysThereWhateverItsVelocity) {
  DampState s = SmoothDamp({1.0f, 50.0f}, 1.0f, 0.1f, 1 / 60.0f);
  EXPECT_EQ(s.value, 1.0f);
  EXPECT_EQ(s.velocity, 0.0f);
}

TEST(Damping, NoTimeNoChange) {
  DampState s = SmoothDamp({0.25f, 3.0f}, 1.0f, 0.1f, 0.0f);
  EXPECT_EQ(s.value, 0.25f);
  EXPECT_EQ(s.velocity, 3.0f);
}

}  // namespace
}  // namespace egress
