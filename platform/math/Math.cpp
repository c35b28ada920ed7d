/*
 * Builds, combines and takes apart rotations, measures angles, and turns colours to and from hex
 * text. Rotations made from angles go through AngleAxis; Euler multiplies three of them and
 * EulerAngles undoes that product. LookRotation goes by way of a matrix instead, and leans on
 * Vector3::Normalized returning zero for a vector too short to have a direction. No function keeps
 * state between calls, and the rotation formulas expect unit quaternions.
 */
#include <cmath>
#include <cstdio>

#include "platform/math/Color.h"
#include "platform/math/Mathf.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"

namespace egress {

float Vector3::Angle(Vector3 a, Vector3 b) {
  float denom = std::sqrt(a.SqrMagnitude() * b.SqrMagnitude());
  if (denom < 1e-15f) return 0;
  // Rounding can push the ratio for parallel vectors just past 1, where acos gives NaN, hence the
  // clamp.
  return std::acos(mathf::Clamp(Dot(a, b) / denom, -1, 1)) * mathf::Rad2Deg;
}

std::ostream& operator<<(std::ostream& out, Vector3 v) {
  return out << '(' << v.x << ", " << v.y << ", " << v.z << ')';
}

Quaternion Quaternion::AngleAxis(float degrees, Vector3 axis) {
  Vector3 n = axis.Normalized();
  // A quaternion holds half the angle: 90 degrees about up gives (0, 0.7071, 0, 0.7071).
  float half = degrees * mathf::Deg2Rad * 0.5f;
  float s = std::sin(half);
  return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quaternion Quaternion::Euler(float pitchX, float yawY, float rollZ) {
  return AngleAxis(yawY, Vector3::Up()) * AngleAxis(pitchX, Vector3::Right()) *
         AngleAxis(rollZ, Vector3::Forward());
}

Quaternion Quaternion::Normalized() const {
  float m = std::sqrt(Dot(*this, *this));
  // A zero quaternion becomes the identity, but NaN fails the comparison and comes through, so a
  // later finiteness check still sees it.
  return m < 1e-12f ? Identity() : Quaternion{x / m, y / m, z / m, w / m};
}

Vector3 Quaternion::operator*(Vector3 v) const {
  Vector3 u{x, y, z};
  Vector3 t = Vector3::Cross(u, v) * 2.0f;
  return v + t * w + Vector3::Cross(u, t);
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
  Vector3 f = forward.Normalized();
  if (f.SqrMagnitude() < 1e-12f) return Identity();
  Vector3 r = Vector3::Cross(up, f).Normalized();
  if (r.SqrMagnitude() < 1e-12f) {
    // Looking straight along up: any right axis will do; keep the one of the world.
    r = Vector3::Cross(Vector3::Forward(), f).Normalized();
    if (r.SqrMagnitude() < 1e-12f) r = Vector3::Right();
  }
  Vector3 u = Vector3::Cross(f, r);
  // Rotation matrix with columns r, u, f to a quaternion.
  float m00 = r.x, m01 = u.x, m02 = f.x;
  float m10 = r.y, m11 = u.y, m12 = f.y;
  float m20 = r.z, m21 = u.z, m22 = f.z;
  float trace = m00 + m11 + m22;
  Quaternion q;
  // Each branch divides by four times one component of q, so one well away from zero is chosen.
  // Facing straight back gives trace -1 and m11 = 1: s is 4 and q is (0, 1, 0, 0), half a turn
  // about up.
  if (trace > 0) {
    float s = std::sqrt(trace + 1.0f) * 2;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return q.Normalized();
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) {
  t = mathf::Clamp01(t);
  float d = Dot(a, b);
  // q and -q are the same rotation; flipping b takes the shorter way round.
  if (d < 0) {
    b = {-b.x, -b.y, -b.z, -b.w};
    d = -d;
  }
  // Near-equal rotations bring sin(theta) close to zero, too small to divide by below, so blend
  // linearly and restore unit length.
  if (d > 0.9995f) {
    return Quaternion{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                      a.w + (b.w - a.w) * t}
        .Normalized();
  }
  float theta = std::acos(d);
  // Half way from the identity to a 90 degree yaw, theta is 45 degrees and both weights are
  // 0.5412, which gives a 45 degree yaw.
  float sa = std::sin((1 - t) * theta) / std::sin(theta);
  float sb = std::sin(t * theta) / std::sin(theta);
  return {a.x * sa + b.x * sb, a.y * sa + b.y * sb, a.z * sa + b.z * sb, a.w * sa + b.w * sb};
}

float Quaternion::Angle(Quaternion a, Quaternion b) {
  float d = std::min(std::abs(Dot(a, b)), 1.0f);
  // acos is steep near 1, where rounding alone would show up as an angle; a turn under about 0.16
  // degrees counts as 0.
  return d > 1.0f - 1e-6f ? 0.0f : 2.0f * std::acos(d) * mathf::Rad2Deg;
}

namespace {
float WrapDegrees(float deg) {
  float d = std::fmod(deg, 360.0f);
  // fmod keeps the sign, so -10 becomes 350. A result within 1e-4 of 360 is taken as 0.
  if (d < 0) d += 360.0f;
  if (d >= 360.0f - 1e-4f) d = 0;
  return d;
}
}  // namespace

Vector3 Quaternion::EulerAngles() const {
  // Inverse of Euler(): q = yaw * pitch * roll.
  float sinPitch = 2.0f * (w * x - y * z);
  float pitch;
  float yaw;
  float roll;
  // The cut-off lies at about 89.2 degrees and also keeps asin from arguments beyond 1.
  if (std::abs(sinPitch) >= 0.9999f) {
    // Looking straight up or down: yaw and roll turn about the same axis; keep it in yaw.
    pitch = std::copysign(90.0f, sinPitch);
    yaw = std::atan2(-2.0f * (x * z - w * y), 1.0f - 2.0f * (y * y + z * z)) * mathf::Rad2Deg;
    roll = 0;
  } else {
    pitch = std::asin(sinPitch) * mathf::Rad2Deg;
    yaw = std::atan2(2.0f * (x * z + w * y), 1.0f - 2.0f * (x * x + y * y)) * mathf::Rad2Deg;
    roll = std::atan2(2.0f * (x * y + w * z), 1.0f - 2.0f * (x * x + z * z)) * mathf::Rad2Deg;
  }
  return {WrapDegrees(pitch), WrapDegrees(yaw), WrapDegrees(roll)};
}

std::ostream& operator<<(std::ostream& out, Quaternion q) {
  return out << '(' << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ')';
}

namespace {
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::optional<Color> Color::FromHex(std::string_view hex) {
  if (!hex.empty() && hex.front() == '#') hex.remove_prefix(1);
  if (hex.size() != 6 && hex.size() != 8) return std::nullopt;
  // Alpha stays 1 when only six digits are given.
  float channels[4] = {1, 1, 1, 1};
  for (size_t i = 0; i < hex.size(); i += 2) {
    int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    channels[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
  }
  return Color{channels[0], channels[1], channels[2], channels[3]};
}

std::string Color::ToHex() const {
  // In double: 0.9f * 255 is 229.49..., which float arithmetic would round up to 230.
  auto byte = [](float v) {
    return static_cast<int>(std::lround(static_cast<double>(mathf::Clamp01(v)) * 255.0));
  };
  char text[8];
  std::snprintf(text, sizeof text, "%02X%02X%02X", byte(r), byte(g), byte(b));
  return text;
}

}  // namespace egress
