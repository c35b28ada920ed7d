#pragma once

#include "platform/math/Bounds.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"

namespace egress::levelcheck {

// A box turned in the world: its centre, its three unit axes and its half sizes along them.
struct OrientedBox {
  Vector3 center;
  Vector3 axes[3] = {Vector3::Right(), Vector3::Up(), Vector3::Forward()};
  Vector3 half;

  static OrientedBox Make(Vector3 center, Quaternion rotation, Vector3 half);
  static OrientedBox FromBounds(const Bounds& bounds);
};

// True when the two boxes overlap by more than `tolerance` metres (boxes that touch or
// overlap less than that do not count): the separating-axis test over the 15 axes of a
// pair of boxes.
bool BoxesOverlap(const OrientedBox& a, const OrientedBox& b, float tolerance = 0.001f);

}  // namespace egress::levelcheck
