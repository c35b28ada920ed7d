#include "platform/physics/internal/Pose.h"

#include "platform/engine/Transform.h"

namespace egress::physics::internal {

namespace {

constexpr int MaxDepth = 256;

// Walks from `t` up to just below `stop`: the position the way Transform::TransformPoint
// nests it, the rotation and scale as products from the top.
Pose Compose(const Transform& t, const Transform* stop, Vector3 baseScale) {
  const Transform* chain[MaxDepth];
  int count = 0;
  for (const Transform* at = &t; at && at != stop && count < MaxDepth; at = at->parent())
    chain[count++] = at;
  Pose p;
  if (count == 0) {
    p.scale = baseScale;
    return p;
  }
  // Most objects sit at the top of their scene: their local values are the answer.
  Vector3 point = t.localPosition();
  p.rotation = chain[count - 1]->localRotation();
  p.scale = Vector3::Scale(baseScale, chain[count - 1]->localScale());
  for (int i = 1; i < count; ++i) {
    const Transform& link = *chain[i];
    point = link.localRotation() * Vector3::Scale(link.localScale(), point) + link.localPosition();
  }
  for (int i = count - 2; i >= 0; --i) {
    p.rotation = p.rotation * chain[i]->localRotation();
    p.scale = Vector3::Scale(p.scale, chain[i]->localScale());
  }
  if (count > 1) p.rotation = p.rotation.Normalized();
  p.position = Vector3::Scale(baseScale, point);
  return p;
}

}  // namespace

Pose WorldPose(const Transform& t) {
  return Compose(t, nullptr, Vector3::One());
}

Pose PoseBelow(const Transform& t, const Transform& ancestor) {
  return Compose(t, &ancestor, WorldPose(ancestor).scale);
}

}  // namespace egress::physics::internal
