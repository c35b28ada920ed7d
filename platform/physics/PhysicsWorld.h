#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/engine/Layers.h"
#include "platform/math/Bounds.h"
#include "platform/math/Vector3.h"
#include "platform/physics/PhysicsTypes.h"

namespace egress {
class App;
class GameObject;
}  // namespace egress

namespace egress::physics {

namespace internal {
class WorldCore;
}

// The longest query the world answers; longer ones are cut to this (metres).
inline constexpr float MaxQueryDistance = 100000.0f;

// The physics of one device: every enabled collider and body of its scenes, simulated in
// the fixed step (app.Service<PhysicsWorld>(); colliders and bodies join it on their own).
//
// Each fixed step, after every component's FixedUpdate:
//   1. the world reads every collider's and body's transform and fields again
//   2. one step of 0.02 s is simulated
//   3. dynamic bodies write their poses to their objects
//   4. notifications: first every pair that ended (Exit), then every pair that began
//      (Enter), then every pair that goes on (Stay); within each group pairs go in the
//      order their colliders joined the world.
// Queries between steps see the colliders where the last step (or SyncTransforms) left
// them; colliders enabled since then are seen at once, disabled ones are gone at once.
//
// Which pairs of colliders report (and touch at all):
//   - never two colliders of the same body, and never two colliders that both have no
//     body: static colliders, moved or not, neither report nor stop each other;
//   - never two colliders whose layers are kept apart by IgnoreLayerCollision;
//   - a trigger with any other collider (solid or trigger) when at least one of the two
//     has a body, dynamic or kinematic: OnTriggerEnter/Stay/Exit; a trigger overlaps when
//     the two volumes intersect or touch;
//   - two solid colliders when at least one of them has a dynamic body: they push each
//     other apart and report OnCollisionEnter/Stay/Exit while they are within 1 cm of
//     each other (kinematic against static or kinematic: nothing).
// Notifications go to every enabled CollisionListener component of the collider's object
// and, when the collider sits below its body's object, of the body's object too; both
// sides of a pair hear about the other one. Objects being destroyed hear nothing.
// Switching a collider off (disabling it, deactivating or destroying its object, turning
// it into a trigger or back, moving it to another body) ends its pairs at once with an
// Exit to the other side; when it comes back, a pair that still overlaps starts again
// with an Enter at the next step.
//
// Queries report trigger colliders unless asked not to (QueryTriggers::Ignore). A ray or a
// sweep that starts inside a collider does not report that collider (a sweep moving
// further into one it already touches reports it at distance 0, one moving away does not).
// Layer masks default to every layer but "Ignore Raycast".
class PhysicsWorld {
 public:
  explicit PhysicsWorld(App& app);
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // m/s², (0, -9.81, 0) unless changed.
  Vector3 gravity() const;
  void set_gravity(Vector3 g);

  // The layer collision matrix: colliders on layers a and b stop touching and reporting
  // (takes effect at the next step; pairs that were touching end with an Exit).
  void IgnoreLayerCollision(int a, int b, bool ignore = true);
  bool GetIgnoreLayerCollision(int a, int b) const;

  // The nearest collider along the ray within maxDistance (the direction need not be of
  // unit length; a zero direction hits nothing).
  std::optional<RaycastHit> Raycast(const Ray& ray, float maxDistance = MaxQueryDistance,
                                    LayerMask mask = LayerMask::DefaultRaycast(),
                                    QueryTriggers triggers = QueryTriggers::Collide);
  std::optional<RaycastHit> Raycast(Vector3 origin, Vector3 direction,
                                    float maxDistance = MaxQueryDistance,
                                    LayerMask mask = LayerMask::DefaultRaycast(),
                                    QueryTriggers triggers = QueryTriggers::Collide);
  // Every collider along the ray, nearest first (one hit per collider: where it enters).
  std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance = MaxQueryDistance,
                                     LayerMask mask = LayerMask::DefaultRaycast(),
                                     QueryTriggers triggers = QueryTriggers::Collide);

  // Colliders that intersect or touch the ball, in the order they joined the world.
  std::vector<Collider*> OverlapSphere(Vector3 center, float radius,
                                       LayerMask mask = LayerMask::DefaultRaycast(),
                                       QueryTriggers triggers = QueryTriggers::Collide);
  // The same for a capsule given by the centres of its caps. Colliders on `ignore` and
  // below it are left out (a character's own).
  std::vector<Collider*> OverlapCapsule(Vector3 point0, Vector3 point1, float radius,
                                        LayerMask mask = LayerMask::DefaultRaycast(),
                                        QueryTriggers triggers = QueryTriggers::Collide,
                                        const GameObject* ignore = nullptr);
  // Moves the capsule (centres of its caps, radius) along direction by up to distance and
  // reports the first collider it runs into; the hit distance is how far it can move.
  std::optional<RaycastHit> SweepCapsule(Vector3 point0, Vector3 point1, float radius,
                                         Vector3 direction, float distance,
                                         LayerMask mask = LayerMask::DefaultRaycast(),
                                         QueryTriggers triggers = QueryTriggers::Collide,
                                         const GameObject* ignore = nullptr);

  // The point of the collider nearest to `point`; the point itself when it lies inside.
  static Vector3 ClosestPoint(const Collider& collider, Vector3 point);

  // Reads every transform and field again now, as a step would, without simulating.
  void SyncTransforms();
  // One step of `seconds`; the fixed step calls it with 0.02 s.
  void Simulate(float seconds);

  // Membership; colliders and bodies call these as they are switched on and off.
  void Add(Collider& collider);
  void Remove(Collider& collider);
  void Add(Rigidbody& body);
  void Remove(Rigidbody& body);

  internal::WorldCore& core() { return *core_; }

 private:
  App& app_;
  std::unique_ptr<internal::WorldCore> core_;
  int hook_ = 0;
};

}  // namespace egress::physics
