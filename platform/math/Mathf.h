/*
 * Small scalar helpers for clamping, blending, stepping and comparing floats, with angles in
 * degrees.
 */
#pragma once

#include <algorithm>
#include <cmath>

namespace egress::mathf {

inline constexpr float Pi = 3.14159265358979f;
inline constexpr float Deg2Rad = Pi / 180.0f;
inline constexpr float Rad2Deg = 180.0f / Pi;

constexpr float Clamp(float v, float lo, float hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}
constexpr float Clamp01(float v) {
  return Clamp(v, 0.0f, 1.0f);
}
constexpr float Lerp(float a, float b, float t) {
  return a + (b - a) * Clamp01(t);
}
inline float MoveTowards(float current, float target, float maxDelta) {
  return std::abs(target - current) <= maxDelta
             ? target
             : current + std::copysign(maxDelta, target - current);
}
// Wraps an angle in degrees to (-180, 180].
inline float DeltaAngle(float from, float to) {
  // fmod leaves less than a full turn either way, so one shift is enough: 350 to 10 gives -340,
  // then 20.
  float d = std::fmod(to - from, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  if (d <= -180.0f) d += 360.0f;
  return d;
}
// The tolerance is relative above magnitude 1 and a fixed 1e-6 below it.
inline bool Approximately(float a, float b) {
  return std::abs(a - b) < std::max(1e-6f * std::max(std::abs(a), std::abs(b)), 1e-6f);
}

}  // namespace egress::mathf
