#pragma once

#include <vector>

#include "platform/math/Vector3.h"

namespace egress::nav {

enum class NavMeshPathStatus {
  PathComplete,  // reaches the point asked for
  PathPartial,   // the point is on the mesh but cannot be reached: ends as close as it gets
  PathInvalid,   // no path: the start or the end is off the mesh, or there is no mesh
};

// A path over the nav mesh: its status and the corners an agent walks through, from the
// start to the end.
struct NavMeshPath {
  NavMeshPathStatus status = NavMeshPathStatus::PathInvalid;
  std::vector<Vector3> corners;

  // Empties the path (and makes it invalid) before it is filled again.
  void ClearCorners() {
    corners.clear();
    status = NavMeshPathStatus::PathInvalid;
  }
  // Length along the corners, metres.
  float Length() const {
    float total = 0;
    for (size_t i = 1; i < corners.size(); ++i)
      total += Vector3::Distance(corners[i - 1], corners[i]);
    return total;
  }
};

// Where a nav mesh query landed.
struct NavMeshHit {
  bool hit = false;
  Vector3 position;  // the point on the mesh (SamplePosition) or where a ray stopped
  Vector3 normal;    // Raycast: the normal of the mesh edge that stopped it
  float distance = 0;
};

}  // namespace egress::nav
