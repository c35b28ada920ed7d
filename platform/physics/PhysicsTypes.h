#pragma once

#include <cstdint>
#include <vector>

#include "platform/math/Vector3.h"

namespace egress {
class GameObject;
class Transform;
}  // namespace egress

namespace egress::physics {

class Collider;
class Rigidbody;

// Whether a query reports trigger colliders. Every query reports them unless told not to.
enum class QueryTriggers { Collide, Ignore };

// How Rigidbody::AddForce applies its vector: Force (newtons, over the next step),
// Acceleration (m/s², over the next step, mass ignored), Impulse (newton-seconds, at once),
// VelocityChange (m/s, at once, mass ignored).
enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

// The axes of a body that the simulation leaves alone: world axes of position and rotation.
enum class Freeze : uint8_t {
  None = 0,
  PositionX = 1 << 0,
  PositionY = 1 << 1,
  PositionZ = 1 << 2,
  RotationX = 1 << 3,
  RotationY = 1 << 4,
  RotationZ = 1 << 5,
  Position = PositionX | PositionY | PositionZ,
  Rotation = RotationX | RotationY | RotationZ,
  All = Position | Rotation,
};
constexpr Freeze operator|(Freeze a, Freeze b) {
  return static_cast<Freeze>(static_cast<uint8_t>(a) | static_cast<uint8_t>(b));
}
constexpr Freeze operator&(Freeze a, Freeze b) {
  return static_cast<Freeze>(static_cast<uint8_t>(a) & static_cast<uint8_t>(b));
}
constexpr Freeze operator~(Freeze a) {
  return static_cast<Freeze>(~static_cast<uint8_t>(a) & static_cast<uint8_t>(Freeze::All));
}
// True when every axis of `axes` is frozen in `set`.
constexpr bool IsFrozen(Freeze set, Freeze axes) {
  return (set & axes) == axes;
}

// What a ray or a sweep ran into first.
struct RaycastHit {
  Collider* collider = nullptr;
  Vector3 point;       // where it touched, in world space
  Vector3 normal;      // the surface normal there, pointing back at the query
  float distance = 0;  // along the query's direction, from its start

  GameObject* gameObject() const;
  Transform* transform() const;
  Rigidbody* rigidbody() const;  // the body the collider belongs to, or null
};

struct ContactPoint {
  Vector3 point;
  Vector3 normal;        // points from the other collider towards the one being told
  float separation = 0;  // negative while the two overlap
};

// Two solid colliders touching, as told to one of them: everything is about the other one.
struct Collision {
  Collider* collider = nullptr;    // the other collider
  Rigidbody* rigidbody = nullptr;  // its body, or null for a collider without one
  Vector3 relativeVelocity;        // this side's velocity minus the other's, before the step
  std::vector<ContactPoint> contacts;

  GameObject* gameObject() const;
  Transform* transform() const;
};

}  // namespace egress::physics
