#pragma once

#include "platform/engine/Component.h"
#include "platform/math/Vector3.h"
#include "platform/physics/PhysicsTypes.h"

namespace egress::physics {

namespace internal {
struct BodyRecord;
class WorldCore;
}  // namespace internal

// Makes its object and the colliders on it and below it (down to another body) one moving
// body of the PhysicsWorld.
// - Dynamic (isKinematic false): the simulation moves it under gravity, forces and
//   contacts; after every fixed step the body's pose is written to the object's transform.
//   Moving the transform from code teleports the body, keeping its velocity.
// - Kinematic: it follows its transform (read every fixed step), pushes dynamic bodies and
//   is pushed by nothing; forces and velocities set from code are ignored.
// The fields may be changed at any time; the world applies them at the next fixed step.
class Rigidbody : public Component {
 public:
  float mass = 1;             // kilograms (> 0); a dynamic body's resistance to forces
  float drag = 0;             // linear damping, fraction of velocity lost per second [0, 1]
  float angularDrag = 0.05f;  // the same for spin [0, 1]
  bool useGravity = true;
  bool isKinematic = false;
  Freeze constraints = Freeze::None;  // world axes the simulation does not move or turn

  // m/s. Setting it on a dynamic body takes effect at once; frozen axes stay zero.
  Vector3 velocity() const;
  void set_velocity(Vector3 v);
  // rad/s about the world axes.
  Vector3 angularVelocity() const;
  void set_angularVelocity(Vector3 w);
  // Pushes a dynamic body through its centre (see ForceMode); frozen axes are not moved.
  void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);

 protected:
  void OnEnable() final;
  void OnDisable() final;

 private:
  friend class internal::WorldCore;
  // In the world, with its fields applied; null while it is not.
  internal::BodyRecord* LiveRecord();
  internal::BodyRecord* record_ = nullptr;
  // Kept while the body is not in a world, handed over when it joins.
  Vector3 pendingVelocity_, pendingAngular_;
};

}  // namespace egress::physics
