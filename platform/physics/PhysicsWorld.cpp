/*
 * Checks the arguments of gravity, layer and query calls, then hands the work to the WorldCore it
 * owns or to the query functions that run on that core. Queries answer bad numbers with an empty
 * result, while the gravity and layer setters log an error and change nothing. Each ray, overlap
 * and sweep query flushes the core before searching it. The constructor hooks Simulate into the
 * app's fixed step, so the simulation advances without anyone calling it.
 */
#include "platform/physics/PhysicsWorld.h"

#include <cmath>
#include <string>

#include "platform/engine/App.h"
#include "platform/physics/Collider.h"
#include "platform/physics/internal/BulletConvert.h"
#include "platform/physics/internal/Queries.h"
#include "platform/physics/internal/WorldCore.h"

namespace egress::physics {

namespace {

bool Finite(Vector3 v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A query's length: cut to the longest the world answers; nothing for a bad one.
std::optional<float> Length(float maxDistance) {
  // Negated because NaN fails every ordered comparison and would slip past maxDistance < 0.
  // Infinity passes and is cut to MaxQueryDistance.
  if (!(maxDistance >= 0)) return std::nullopt;  // negative or NaN
  return std::min(maxDistance, MaxQueryDistance);
}

bool ValidLayer(int layer) {
  return layer >= 0 && layer < layers::Count;
}

// The rotation that turns the y axis onto the segment from a to b (a capsule's frame).
btTransform CapsuleFrame(Vector3 a, Vector3 b) {
  btVector3 axis = internal::ToBt(b - a);
  // A btCapsuleShape stands along its local y axis with its origin midway between the caps. Caps
  // at (0, 0, 0) and (2, 0, 0) therefore give a quarter turn and an origin at (1, 0, 0).
  btVector3 up(0, 1, 0);
  btQuaternion turn = btQuaternion::getIdentity();
  // Coinciding points give no direction to turn to; the capsule is then a ball and keeps the
  // identity. The function normalizes both arguments in place, so they must be modifiable locals.
  if (axis.length2() > 1e-12f) turn = shortestArcQuatNormalize2(up, axis);
  return btTransform(turn, internal::ToBt((a + b) * 0.5f));
}

}  // namespace

PhysicsWorld::PhysicsWorld(App& app)
    : app_(app), core_(std::make_unique<internal::WorldCore>(app.log())) {
  // The hook captures this, so the world must stay at its address while hooked and the destructor
  // must remove the hook before core_ is destroyed.
  hook_ = app_.AddHook(FramePhase::FixedStep,
                       [this] { Simulate(static_cast<float>(FrameTime::FixedDeltaTime)); });
}

PhysicsWorld::~PhysicsWorld() {
  app_.RemoveHook(hook_);
}

Vector3 PhysicsWorld::gravity() const {
  return core_->gravity();
}

void PhysicsWorld::set_gravity(Vector3 g) {
  if (!Finite(g)) {
    app_.log().Error("physics: gravity must be finite");
    return;
  }
  core_->SetGravity(g);
}

void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
  if (!ValidLayer(a) || !ValidLayer(b)) {
    // Names one bad layer: a = 3 with b = 40 reports 40, and when both are bad a is reported.
    app_.log().Error("physics: IgnoreLayerCollision: no layer " +
                     std::to_string(ValidLayer(a) ? b : a) + " (layers are 0 to 31)");
    return;
  }
  // The core is told which layers do collide, the opposite of this flag.
  core_->SetLayersCollide(a, b, !ignore);
}

bool PhysicsWorld::GetIgnoreLayerCollision(int a, int b) const {
  // A layer out of range answers false without a log entry, and the core is not asked about it.
  return ValidLayer(a) && ValidLayer(b) && !core_->LayersCollide(a, b);
}

std::optional<RaycastHit> PhysicsWorld::Raycast(const Ray& ray, float maxDistance, LayerMask mask,
                                                QueryTriggers triggers) {
  return Raycast(ray.origin, ray.direction, maxDistance, mask, triggers);
}

std::optional<RaycastHit> PhysicsWorld::Raycast(Vector3 origin, Vector3 direction,
                                                float maxDistance, LayerMask mask,
                                                QueryTriggers triggers) {
  // At unit length, distances are metres whatever the caller's vector: (0, 0, 5) with maxDistance
  // 10 reaches 10 m, not 50.
  Vector3 unit = direction.Normalized();
  auto length = Length(maxDistance);
  if (!length || unit == Vector3::Zero() || !Finite(origin)) return std::nullopt;
  // Runs only once the arguments have passed, so a refused query leaves the core untouched.
  core_->Flush();
  return internal::RayClosest(*core_, origin, unit, *length, {mask, triggers});
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(const Ray& ray, float maxDistance, LayerMask mask,
                                                 QueryTriggers triggers) {
  Vector3 unit = ray.direction.Normalized();
  auto length = Length(maxDistance);
  if (!length || unit == Vector3::Zero() || !Finite(ray.origin)) return {};
  core_->Flush();
  return internal::RayAll(*core_, ray.origin, unit, *length, {mask, triggers});
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(Vector3 center, float radius, LayerMask mask,
                                                   QueryTriggers triggers) {
  // The negated test refuses a NaN radius too; a radius of zero passes.
  if (!(radius >= 0) || !Finite(center)) return {};
  core_->Flush();
  return internal::OverlapBall(*core_, center, radius, {mask, triggers});
}

std::vector<Collider*> PhysicsWorld::OverlapCapsule(Vector3 point0, Vector3 point1, float radius,
                                                    LayerMask mask, QueryTriggers triggers,
                                                    const GameObject* ignore) {
  if (!(radius >= 0) || !Finite(point0) || !Finite(point1)) return {};
  core_->Flush();
  // Bullet wants the distance between the cap centres, not the full height: caps at y = 0.5 and y
  // = 1.5 with radius 0.5 pass 1 for a capsule 2 m tall.
  btCapsuleShape capsule(radius, (point1 - point0).Magnitude());
  return internal::Overlap(*core_, capsule, CapsuleFrame(point0, point1), {mask, triggers, ignore});
}

std::optional<RaycastHit> PhysicsWorld::SweepCapsule(Vector3 point0, Vector3 point1, float radius,
                                                     Vector3 direction, float distance,
                                                     LayerMask mask, QueryTriggers triggers,
                                                     const GameObject* ignore) {
  Vector3 unit = direction.Normalized();
  auto length = Length(distance);
  if (!length || !(radius >= 0) || unit == Vector3::Zero() || !Finite(point0) || !Finite(point1))
    return std::nullopt;
  core_->Flush();
  btCapsuleShape capsule(radius, (point1 - point0).Magnitude());
  return internal::Sweep(*core_, capsule, CapsuleFrame(point0, point1), unit, *length,
                         {mask, triggers, ignore});
}

Vector3 PhysicsWorld::ClosestPoint(const Collider& collider, Vector3 point) {
  return collider.ClosestPoint(point);
}

void PhysicsWorld::SyncTransforms() {
  // An object moved from code is found at its old place by queries until this or the next step has
  // run.
  core_->Sync();
}

void PhysicsWorld::Simulate(float seconds) {
  // Zero, negative and NaN durations do nothing. A long one is not split here but reaches the core
  // whole.
  if (!(seconds > 0)) return;
  core_->Step(seconds);
}

void PhysicsWorld::Add(Collider& collider) {
  core_->Add(collider);
}
void PhysicsWorld::Remove(Collider& collider) {
  core_->Remove(collider);
}
void PhysicsWorld::Add(Rigidbody& body) {
  core_->Add(body);
}
void PhysicsWorld::Remove(Rigidbody& body) {
  core_->Remove(body);
}

}  // namespace egress::physics
