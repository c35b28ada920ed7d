/*
 * Connects the component's velocities and forces to the Bullet body in its record. While that
 * record is live, velocities are read from and written to the body; otherwise they wait in the
 * pending members. The setters and AddForce go through LiveRecord, which has the core prepare the
 * body first, while the getters only look at record_. Enabling and disabling the component joins
 * it to the world and takes it out.
 */
#include "platform/physics/Rigidbody.h"

#include <string>

#include "platform/engine/App.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/internal/BulletConvert.h"
#include "platform/physics/internal/WorldCore.h"

namespace egress::physics {

namespace {

using internal::FromBt;
using internal::ToBt;

constexpr std::pair<std::string_view, Freeze> FreezeNames[] = {
    {"None", Freeze::None},           {"PositionX", Freeze::PositionX},
    {"PositionY", Freeze::PositionY}, {"PositionZ", Freeze::PositionZ},
    {"RotationX", Freeze::RotationX}, {"RotationY", Freeze::RotationY},
    {"RotationZ", Freeze::RotationZ}, {"Position", Freeze::Position},
    {"Rotation", Freeze::Rotation},   {"All", Freeze::All}};

// "constraints": a list of axis names, ["PositionY", "Rotation"].
bool LoadConstraints(Rigidbody& body, const Json& j, LoadContext& context) {
  Freeze result = Freeze::None;
  bool ok = fields::DecodeList(j, context, [&](const Json& item) {
    std::string name;
    if (!fields::Decode(item, name, context)) return false;
    for (const auto& [n, value] : FreezeNames)
      if (n == name) {
        // Names add up as bits, so order and repeats do not matter: PositionY (2) with Rotation
        // (56) gives 58, and None adds nothing.
        result = result | value;
        return true;
      }
    context.Problem("unknown axis '" + name +
                    "' (PositionX/Y/Z, RotationX/Y/Z, Position, Rotation, All or None)");
    return false;
  });
  // On failure the body keeps the constraints it had.
  if (ok) body.constraints = result;
  return ok;
}

}  // namespace

Vector3 Rigidbody::velocity() const {
  // An inert record counts as no body, so the pending value is returned instead.
  if (record_ && !record_->inert) return FromBt(record_->body->getLinearVelocity());
  return pendingVelocity_;
}

void Rigidbody::set_velocity(Vector3 v) {
  // A kinematic body drops the value altogether; it is not kept for a later switch to dynamic.
  if (isKinematic) return;
  // setLinearVelocity does not apply the linear factor itself, so it is multiplied in: a factor of
  // (1, 0, 1) turns (3, 4, 5) into (3, 0, 5). The pending value is stored as given.
  if (internal::BodyRecord* b = LiveRecord())
    b->body->setLinearVelocity(ToBt(v) * b->body->getLinearFactor());
  else
    pendingVelocity_ = v;
}

Vector3 Rigidbody::angularVelocity() const {
  if (record_ && !record_->inert) return FromBt(record_->body->getAngularVelocity());
  return pendingAngular_;
}

void Rigidbody::set_angularVelocity(Vector3 w) {
  if (isKinematic) return;
  if (internal::BodyRecord* b = LiveRecord())
    b->body->setAngularVelocity(ToBt(w) * b->body->getAngularFactor());
  else
    pendingAngular_ = w;
}

internal::BodyRecord* Rigidbody::LiveRecord() {
  // Callers must check for null, which is what a disabled or inactive component gets.
  return isActiveAndEnabled() ? app().Service<PhysicsWorld>().core().Prepare(*this) : nullptr;
}

void Rigidbody::AddForce(Vector3 force, ForceMode mode) {
  // Forces have no pending store: one given without a live record is lost.
  internal::BodyRecord* b = isKinematic ? nullptr : LiveRecord();
  if (!b) return;
  btRigidBody& body = *b->body;
  switch (mode) {
    case ForceMode::Force:
      body.applyCentralForce(ToBt(force));
      break;
    case ForceMode::Acceleration:
      // Bullet divides a force by the mass, so multiplying first cancels it: 3 m/s² on 4 kg
      // becomes 12 N.
      body.applyCentralForce(ToBt(force * b->mass));
      break;
    case ForceMode::Impulse:
      body.applyCentralImpulse(ToBt(force));
      break;
    case ForceMode::VelocityChange:
      // Bullet applies the linear factor to forces and impulses but not here, so the added part is
      // masked by hand.
      body.setLinearVelocity(body.getLinearVelocity() + ToBt(force) * body.getLinearFactor());
      break;
  }
}

void Rigidbody::OnEnable() {
  app().Service<PhysicsWorld>().Add(*this);
}

void Rigidbody::OnDisable() {
  // Without a world there is nothing to leave.
  if (auto* world = app().FindService<PhysicsWorld>()) world->Remove(*this);
}

EGRESS_REGISTER_COMPONENT(Rigidbody) {
  fields.Field("mass", &Rigidbody::mass, 0.0001, 1e6)
      .Field("drag", &Rigidbody::drag, 0, 1)
      .Field("angularDrag", &Rigidbody::angularDrag, 0, 1)
      .Field("useGravity", &Rigidbody::useGravity)
      .Field("isKinematic", &Rigidbody::isKinematic)
      .Custom("constraints", LoadConstraints);
}

}  // namespace egress::physics
