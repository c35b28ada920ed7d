/*
 * Decides whether two turned boxes overlap by looking for an axis that separates them.
 * BoxesOverlap offers candidate axes to Reach, which projects both boxes onto one at a time, and
 * the first axis with too little reach settles the answer as no overlap.
 */
#include "apps/egress-levelcheck/BoxOverlap.h"

#include <cmath>

namespace egress::levelcheck {

OrientedBox OrientedBox::Make(Vector3 center, Quaternion rotation, Vector3 half) {
  OrientedBox box;
  box.center = center;
  box.axes[0] = rotation * Vector3::Right();
  box.axes[1] = rotation * Vector3::Up();
  box.axes[2] = rotation * Vector3::Forward();
  box.half = half;
  return box;
}

// The axes keep their defaults, the world's own, since bounds are not turned.
OrientedBox OrientedBox::FromBounds(const Bounds& bounds) {
  OrientedBox box;
  box.center = bounds.center;
  box.half = bounds.extents;
  return box;
}

namespace {

float HalfAt(int i, const Vector3& half) {
  return i == 0 ? half.x : (i == 1 ? half.y : half.z);
}

// How far the two boxes reach past each other along the axis (negative: a gap between).
float Reach(const OrientedBox& a, const OrientedBox& b, Vector3 axis) {
  float length = std::sqrt(Vector3::Dot(axis, axis));
  if (length < 1e-6f) return INFINITY;  // parallel edges make no axis of their own
  // Unit length puts the result in metres, so that it can be compared with the tolerance.
  axis = axis / length;
  float ra = 0, rb = 0;
  for (int i = 0; i < 3; ++i) {
    ra += HalfAt(i, a.half) * std::fabs(Vector3::Dot(a.axes[i], axis));
    rb += HalfAt(i, b.half) * std::fabs(Vector3::Dot(b.axes[i], axis));
  }
  // Two cubes of half size 0.5 with centres 0.9 apart along a shared axis give 0.5 + 0.5 - 0.9 =
  // 0.1, an overlap; 1.2 apart gives -0.2, a gap.
  return ra + rb - std::fabs(Vector3::Dot(b.center - a.center, axis));
}

}  // namespace

bool BoxesOverlap(const OrientedBox& a, const OrientedBox& b, float tolerance) {
  for (int i = 0; i < 3; ++i) {
    if (Reach(a, b, a.axes[i]) <= tolerance) return false;
    if (Reach(a, b, b.axes[i]) <= tolerance) return false;
  }
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (Reach(a, b, Vector3::Cross(a.axes[i], b.axes[j])) <= tolerance) return false;
  return true;
}

}  // namespace egress::levelcheck
