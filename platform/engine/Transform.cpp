/*
 * Computes world positions, rotations and scales from local values. The tree itself is kept by the
 * game objects, and a transform reaches its parent and children through its owner. World values
 * are not cached: each read walks up to the root, and each world setter converts into the parent's
 * space, then calls Moved to count the change here and in all descendants.
 */
#include "platform/engine/Transform.h"

#include "platform/engine/GameObject.h"

namespace egress {

Transform* Transform::parent() const {
  return owner_.parent_ ? &owner_.parent_->transform_ : nullptr;
}

Transform* Transform::root() {
  return &owner_.root().transform_;
}

int Transform::childCount() const {
  return static_cast<int>(owner_.children_.size());
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return &owner_.children_[static_cast<size_t>(index)]->transform_;
}

// Goes down one child level per path part, taking the first child of that name that is not
// destroyed: "Arm/Hand" finds Hand under Arm. An empty path gives this transform, and "Arm/" the
// same as "Arm".
Transform* Transform::Find(std::string_view path) const {
  const GameObject* at = &owner_;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const GameObject* next = nullptr;
    for (const GameObject* child : at->children_)
      if (!child->IsDestroyed() && child->name() == part) {
        next = child;
        break;
      }
    if (next == nullptr) return nullptr;
    at = next;
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return const_cast<Transform*>(&at->transform_);
}

// A transform counts as a child of itself, which also makes SetParent refuse itself as parent.
bool Transform::IsChildOf(const Transform& ancestor) const {
  for (const Transform* t = this; t; t = t->parent())
    if (t == &ancestor) return true;
  return false;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  if (newParent && newParent->IsChildOf(*this)) return;  // would make a cycle
  // The world pose must be read before the parent changes, as it is computed through the old one.
  Vector3 p = position();
  Quaternion q = rotation();
  Vector3 s = lossyScale();
  owner_.SetParentInternal(newParent ? &newParent->owner_ : nullptr);
  if (!worldPositionStays) return;
  set_position(p);
  set_rotation(q);
  Vector3 ps = newParent ? newParent->lossyScale() : Vector3::One();
  // A world scale of 2 under a parent of scale 4 becomes 0.5 locally; under a parent axis of 0 the
  // 2 is kept.
  auto div = [](float a, float b) { return b != 0 ? a / b : a; };
  localScale_ = {div(s.x, ps.x), div(s.y, ps.y), div(s.z, ps.z)};
  Moved();
}

void Transform::Moved() {
  owner_.NoteChange();
  MovedWithParent();
}

// Descendants move in the world though their local values stay the same, so their counters rise
// too. The cost grows with the subtree.
void Transform::MovedWithParent() {
  ++worldChanges_;
  for (GameObject* child : owner_.children_)
    child->transform_.MovedWithParent();
}

Vector3 Transform::position() const {
  const Transform* p = parent();
  return p ? p->TransformPoint(localPosition_) : localPosition_;
}

void Transform::set_position(Vector3 world) {
  const Transform* p = parent();
  localPosition_ = p ? p->InverseTransformPoint(world) : world;
  Moved();
}

Quaternion Transform::rotation() const {
  const Transform* p = parent();
  return p ? (p->rotation() * localRotation_).Normalized() : localRotation_;
}

void Transform::set_rotation(Quaternion world) {
  const Transform* p = parent();
  // World is parent times local, so local is the parent's inverse times world; the order matters,
  // since quaternion products don't commute.
  localRotation_ = (p ? p->rotation().Inverse() * world : world).Normalized();
  Moved();
}

// Multiplies axis by axis and ignores rotation, so it is only approximate under a rotated parent
// with unequal scales.
Vector3 Transform::lossyScale() const {
  const Transform* p = parent();
  return p ? Vector3::Scale(p->lossyScale(), localScale_) : localScale_;
}

void Transform::SetPositionAndRotation(Vector3 p, Quaternion q) {
  set_position(p);
  set_rotation(q);
}

// Scales, rotates, then offsets, one level at a time up to the root. Unrotated, with scale 2 and
// position (5, 0, 0), the point (1, 0, 0) becomes (7, 0, 0).
Vector3 Transform::TransformPoint(Vector3 local) const {
  Vector3 inParent = localRotation_ * Vector3::Scale(localScale_, local) + localPosition_;
  const Transform* p = parent();
  return p ? p->TransformPoint(inParent) : inParent;
}

// Undoes TransformPoint in reverse, beginning at the root. An axis of scale 0 has no inverse and
// gives 0.
Vector3 Transform::InverseTransformPoint(Vector3 world) const {
  const Transform* p = parent();
  Vector3 inParent = p ? p->InverseTransformPoint(world) : world;
  Vector3 v = localRotation_.Inverse() * (inParent - localPosition_);
  auto div = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
  return {div(v.x, localScale_.x), div(v.y, localScale_.y), div(v.z, localScale_.z)};
}

void Transform::LookAt(Vector3 target, Vector3 worldUp) {
  Vector3 dir = target - position();
  // A target within about 1e-6 units gives no usable direction, so the rotation stays.
  if (dir.SqrMagnitude() < 1e-12f) return;
  set_rotation(Quaternion::LookRotation(dir, worldUp));
}

// Multiplying the turn on the right applies it about the object's own axes, on the left about the
// world's.
void Transform::Rotate(Vector3 eulerDegrees, bool selfSpace) {
  Quaternion delta = Quaternion::Euler(eulerDegrees);
  if (selfSpace)
    set_localRotation(localRotation_ * delta);
  else
    set_rotation(delta * rotation());
}

void Transform::Rotate(Vector3 axis, float degrees, bool selfSpace) {
  Quaternion delta = Quaternion::AngleAxis(degrees, axis);
  if (selfSpace)
    set_localRotation(localRotation_ * delta);
  else
    set_rotation(delta * rotation());
}

// Goes through the world position, so a world offset of 1 moves one world unit even under a scaled
// parent.
void Transform::Translate(Vector3 offset, bool selfSpace) {
  set_position(position() + (selfSpace ? TransformDirection(offset) : offset));
}

}  // namespace egress
