/*
 * Checks rotations and hex colours against hand-worked results and round trips, with tolerances
 * where trigonometry rounds.
 */
#include <gtest/gtest.h>

#include "platform/math/Color.h"
#include "platform/math/Quaternion.h"

namespace egress {
namespace {

void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps) << a << " vs " << b;
  EXPECT_NEAR(a.y, b.y, eps) << a << " vs " << b;
  EXPECT_NEAR(a.z, b.z, eps) << a << " vs " << b;
}

TEST(Quaternion, EulerRotatesAboutTheNamedAxes) {
  struct Case {
    Vector3 euler, input, expected;
  } cases[] = {
      {{0, 90, 0}, Vector3::Forward(), Vector3::Right()},  // yaw right turns forward to right
      {{90, 0, 0}, Vector3::Forward(), Vector3::Down()},   // pitch down looks at the floor
      {{0, 0, 90}, Vector3::Right(), Vector3::Up()},       // roll
      {{0, 180, 0}, Vector3::Right(), Vector3::Left()},
      {{30, 90, 0}, Vector3::Forward(), Vector3(0.8660254f, -0.5f, 0)},  // pitch, then yaw
  };
  for (const auto& c : cases)
    ExpectNear(Quaternion::Euler(c.euler) * c.input, c.expected);
}

TEST(Quaternion, EulerAnglesRoundTrip) {
  // Pitches stay within 90 degrees of level (350 is -10), since beyond that other angles name the
  // same turn: pitch 100 would come back as 80 with yaw and roll turned by 180.
  Vector3 cases[] = {{0, 0, 0}, {10, 20, 30}, {350, 45, 0}, {0, 270, 0}, {80, 200, 10}};
  for (Vector3 e : cases) {
    Vector3 back = Quaternion::Euler(e).EulerAngles();
    EXPECT_LT(Quaternion::Angle(Quaternion::Euler(back), Quaternion::Euler(e)), 0.05f) << e;
    ExpectNear(back, e, 0.05f);
  }
}

TEST(Quaternion, LookRotationFacesTheTarget) {
  // These reach different branches: straight back has a negative trace, straight up needs the
  // substitute right axis, and the last is almost straight down but still far enough off to use
  // the given up.
  Vector3 dirs[] = {{1, 0, 0}, {0, 0, -1}, {1, 1, 1}, {0, 1, 0}, {0, -1, 0.001f}};
  for (Vector3 d : dirs)
    ExpectNear(Quaternion::LookRotation(d) * Vector3::Forward(), d.Normalized());
}

TEST(Quaternion, SlerpEndsExactlyAndHalfwayIsHalfTheAngle) {
  Quaternion a = Quaternion::Identity(), b = Quaternion::Euler(0, 90, 0);
  // Angle reads 0 below about 0.16 degrees, so a bound of 0.01 in effect asks for that zero.
  EXPECT_LT(Quaternion::Angle(Quaternion::Slerp(a, b, 1), b), 0.01f);
  EXPECT_NEAR(Quaternion::Angle(a, Quaternion::Slerp(a, b, 0.5f)), 45.0f, 0.05f);
}

TEST(Color, HexParsesSixAndEightDigitsAndRefusesTheRest) {
  EXPECT_EQ(Color::FromHex("#03FF00")->ToHex(), "03FF00");
  // The last channel is the rounding case: 229.49 must come out as E5, not E6.
  EXPECT_EQ(Color(0.7f, 0.8f, 0.9f).ToHex(), "B2CCE5");
  EXPECT_NEAR(Color::FromHex("FFFF0080")->a, 128.0f / 255.0f, 1e-6f);
  for (const char* bad : {"", "#12345", "#GG0000", "1234567", "#1234567890"})
    EXPECT_FALSE(Color::FromHex(bad).has_value()) << bad;
}

}  // namespace
}  // namespace egress
