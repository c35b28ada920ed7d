#pragma once

#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"

namespace egress {
class Transform;
}

namespace egress::physics::internal {

// Where an object is, worked out in one walk up its parents.
struct Pose {
  Vector3 position;
  Quaternion rotation;
  Vector3 scale = Vector3::One();
  bool operator==(const Pose&) const = default;
};

// The object's pose in the world; the same numbers every time for the same transforms.
Pose WorldPose(const Transform& t);
// The object's pose in the frame of one of its ancestors (whose own scale applies).
Pose PoseBelow(const Transform& t, const Transform& ancestor);

}  // namespace egress::physics::internal
