#pragma once

#include <optional>

#include "platform/engine/Component.h"
#include "platform/engine/Layers.h"
#include "platform/math/Vector3.h"

namespace egress::physics {
class CapsuleCollider;
struct RaycastHit;
}  // namespace egress::physics

namespace egress::character {

class Ability;

// First-person walking. Every fixed step the character's capsule (its CapsuleCollider, or
// radius and height above the object's origin at its feet when it has none) moves by the
// input axes: it slides along what it runs into, climbs steps up to maxStepHeight, keeps
// to the ground going down them, and falls under the physics world's gravity while
// gravity is on. Speed: walkSpeed while the input is pushed less than runThreshold,
// runSpeed beyond, times movementSpeedMultiplier and the multipliers of the active
// abilities (sprint); active abilities may also hold the character inside a box.
// Colliders of the character itself and triggers are passed through.
class CharacterLocomotion : public Component {
 public:
  float walkSpeed = 2;                // m/s [>= 0]
  float runSpeed = 4;                 // m/s [>= 0]
  float runThreshold = 0.7f;          // input length from which the character runs (0, 1]
  float movementSpeedMultiplier = 1;  // [>= 0]
  float maxStepHeight = 0.35f;        // metres [>= 0]
  float maxSlopeAngle = 45;           // degrees; steeper ground is a wall (0, 90)
  bool gravityEnabled = true;
  float radius = 0.4f;  // without a CapsuleCollider [> 0]
  float height = 1.8f;  // without a CapsuleCollider [>= 2 radius]
  LayerMask collisionMask = LayerMask::DefaultRaycast();

  // The input axes: x right, y forward, each -1..1; kept until the next call.
  void SetInput(Vector2 axes);
  Vector2 Input() const { return input_; }
  // Puts the character at a position, standing still; it falls from there if nothing holds it.
  void SetPosition(Vector3 position);
  void SetGravityEnabled(bool enabled);
  bool IsGrounded() const { return grounded_; }
  // The movement of the last fixed step, per second.
  Vector3 Velocity() const { return velocity_; }

  // An ability of the character, started or stopped through its locomotion.
  bool TryStartAbility(Ability& ability);
  bool TryStopAbility(Ability& ability);
  template <class T>
  T* GetAbility() const {
    return GetComponent<T>();
  }

 protected:
  void FixedUpdate() override;

 private:
  struct Capsule {
    Vector3 bottom, top;  // centres of the caps, relative to the object's position
    float radius;
  };
  Capsule Shape() const;
  std::optional<physics::RaycastHit> Sweep(const Capsule& capsule, Vector3 from, Vector3 direction,
                                           float distance) const;
  Vector3 HorizontalMove(float dt) const;
  Vector3 Slide(const Capsule& capsule, Vector3 from, Vector3 move, bool flatten) const;
  Vector3 Move(const Capsule& capsule, Vector3 from, Vector3 horizontal, float dt);
  bool Walkable(Vector3 normal) const;
  bool Standable(const physics::RaycastHit& hit, Vector3 capCentre, float feet) const;

  Vector2 input_;
  float verticalSpeed_ = 0;
  bool grounded_ = false;
  Vector3 velocity_;
};

}  // namespace egress::character
