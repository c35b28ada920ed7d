/*
 * Does the arithmetic for points, directions and 2D pairs on plain values, with no state shared
 * between them. Operations that need a length or a direction build on SqrMagnitude, while Angle
 * and stream output are only declared here and defined in Math.cpp. Division and scaling do not
 * check their operands, so IsFinite is the way to notice an overflow or a division by zero
 * afterwards.
 */
#pragma once

#include <cmath>
#include <ostream>

namespace egress {

// A point or direction in the world. Metres; y is up, z is forward, x is right.
struct Vector3 {
  float x = 0, y = 0, z = 0;

  constexpr Vector3() = default;
  constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

  static constexpr Vector3 Zero() { return {0, 0, 0}; }
  static constexpr Vector3 One() { return {1, 1, 1}; }
  static constexpr Vector3 Up() { return {0, 1, 0}; }
  static constexpr Vector3 Down() { return {0, -1, 0}; }
  static constexpr Vector3 Forward() { return {0, 0, 1}; }
  static constexpr Vector3 Back() { return {0, 0, -1}; }
  static constexpr Vector3 Right() { return {1, 0, 0}; }
  static constexpr Vector3 Left() { return {-1, 0, 0}; }

  constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vector3 operator-() const { return {-x, -y, -z}; }
  constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
  constexpr Vector3& operator+=(Vector3 o) { return *this = *this + o; }
  constexpr Vector3& operator-=(Vector3 o) { return *this = *this - o; }
  constexpr Vector3& operator*=(float s) { return *this = *this * s; }
  // Exact comparison without a tolerance; a NaN coordinate makes a vector differ even from itself.
  constexpr bool operator==(const Vector3&) const = default;
  // No coordinate is a NaN or an infinity.
  bool IsFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }

  // Needs no root, so it is the cheaper way to compare lengths, against a squared limit.
  constexpr float SqrMagnitude() const { return x * x + y * y + z * z; }
  float Magnitude() const { return std::sqrt(SqrMagnitude()); }
  // Unit length, or zero for a vector too short to have a direction.
  Vector3 Normalized() const {
    float m = Magnitude();
    // LookRotation tests for the zero result to find degenerate directions, so a short vector must
    // give zeros here and not NaN from a division by zero.
    return m > 1e-5f ? *this / m : Zero();
  }

  static constexpr float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  // The order of the operands sets the sign: Up x Forward is Right, Forward x Up is Left.
  static constexpr Vector3 Cross(Vector3 a, Vector3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
  static constexpr Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  static float Distance(Vector3 a, Vector3 b) { return (a - b).Magnitude(); }
  // t is not clamped, unlike in mathf::Lerp: 1.5 lands half the distance beyond b.
  static constexpr Vector3 Lerp(Vector3 a, Vector3 b, float t) { return a + (b - a) * t; }
  // A NaN on either side fails the comparison, so b's coordinate is taken.
  static constexpr Vector3 Min(Vector3 a, Vector3 b) {
    return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z};
  }
  static constexpr Vector3 Max(Vector3 a, Vector3 b) {
    return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z};
  }
  // Moves from current towards target by at most maxDistance, never past it.
  static Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDistance) {
    Vector3 d = target - current;
    float m = d.Magnitude();
    // Returning target itself ends the motion exactly, with no rounding left over. From (0, 0, 0)
    // towards (10, 0, 0) by 3 gives (3, 0, 0); from (9, 0, 0) it gives the target.
    return m <= maxDistance || m < 1e-9f ? target : current + d / m * maxDistance;
  }
  // Angle between two directions in degrees, 0..180.
  static float Angle(Vector3 a, Vector3 b);
};

constexpr Vector3 operator*(float s, Vector3 v) {
  return v * s;
}
std::ostream& operator<<(std::ostream& out, Vector3 v);

struct Vector2 {
  float x = 0, y = 0;
  constexpr Vector2() = default;
  constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
  constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
  constexpr bool operator==(const Vector2&) const = default;
  float Magnitude() const { return std::sqrt(x * x + y * y); }
};

}  // namespace egress
