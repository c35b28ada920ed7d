#pragma once

#include <cstdint>
#include <vector>

#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"

namespace egress {

class GameObject;

// Where an object is: position, rotation and scale relative to its parent, and the world
// values derived from them. Every scene object has exactly one; it is part of the object.
class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  GameObject& gameObject() const { return owner_; }
  Transform* parent() const;
  Transform* root();
  int childCount() const;
  Transform* GetChild(int index) const;
  // The child (or deeper descendant) at a path of names separated by '/'.
  Transform* Find(std::string_view path) const;
  // Moves the object under a new parent (nullptr: to the top of its scene). With
  // worldPositionStays the object keeps its place in the world, otherwise its local values.
  void SetParent(Transform* newParent, bool worldPositionStays = true);
  bool IsChildOf(const Transform& ancestor) const;

  Vector3 localPosition() const { return localPosition_; }
  void set_localPosition(Vector3 p) {
    localPosition_ = p;
    Moved();
  }
  Quaternion localRotation() const { return localRotation_; }
  void set_localRotation(Quaternion q) {
    localRotation_ = q.Normalized();
    Moved();
  }
  Vector3 localScale() const { return localScale_; }
  void set_localScale(Vector3 s) {
    localScale_ = s;
    Moved();
  }
  Vector3 localEulerAngles() const { return localRotation_.EulerAngles(); }
  void set_localEulerAngles(Vector3 degrees) { set_localRotation(Quaternion::Euler(degrees)); }

  Vector3 position() const;
  void set_position(Vector3 world);
  Quaternion rotation() const;
  void set_rotation(Quaternion world);
  Vector3 eulerAngles() const { return rotation().EulerAngles(); }
  void set_eulerAngles(Vector3 degrees) { set_rotation(Quaternion::Euler(degrees)); }
  // The product of the scales up the hierarchy (exact without rotated, non-uniform parents).
  Vector3 lossyScale() const;
  void SetPositionAndRotation(Vector3 p, Quaternion q);

  Vector3 forward() const { return rotation() * Vector3::Forward(); }
  Vector3 right() const { return rotation() * Vector3::Right(); }
  Vector3 up() const { return rotation() * Vector3::Up(); }

  // Local point to world point (scale, rotation and position of every parent applied).
  Vector3 TransformPoint(Vector3 local) const;
  Vector3 InverseTransformPoint(Vector3 world) const;
  // Local direction to world direction: rotation only.
  Vector3 TransformDirection(Vector3 local) const { return rotation() * local; }
  Vector3 InverseTransformDirection(Vector3 world) const { return rotation().Inverse() * world; }

  // Turns the object so that its forward points at the target.
  void LookAt(Vector3 target, Vector3 worldUp = Vector3::Up());
  // Rotates by Euler angles in degrees about the object's own axes (selfSpace) or the world's.
  void Rotate(Vector3 eulerDegrees, bool selfSpace = true);
  void Rotate(Vector3 axis, float degrees, bool selfSpace = true);
  void Translate(Vector3 offset, bool selfSpace = true);

  // Counts the changes of the object's place in the world: of its own local values, its
  // parent, or any ancestor's (a change counts down the whole subtree). Readers that keep
  // world values remember the count and skip recomputing what cannot have changed.
  uint64_t worldChanges() const { return worldChanges_; }

 private:
  friend class GameObject;
  void Moved();
  void MovedWithParent();

  GameObject& owner_;
  uint64_t worldChanges_ = 0;
  Vector3 localPosition_;
  Quaternion localRotation_;
  Vector3 localScale_ = Vector3::One();
};

}  // namespace egress
