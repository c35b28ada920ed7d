/*
 * Joins a collider to the physics world while it is enabled and answers shape queries from its
 * current transform.
 */
#include "platform/physics/Collider.h"

#include "platform/engine/App.h"
#include "platform/engine/GameObject.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace egress::physics {

PlacedShape Collider::Placed() const {
  const Transform& t = transform();
  return {Shape(t.lossyScale()), t.position(), t.rotation()};
}

Bounds Collider::bounds() const {
  return Placed().WorldBounds();
}

Vector3 Collider::ClosestPoint(Vector3 point) const {
  return Placed().ClosestPoint(point);
}

Rigidbody* Collider::attachedRigidbody() const {
  // The search starts at the collider's own object and goes up through the parents, passing over
  // disabled or inactive bodies.
  for (const GameObject* o = &gameObject(); o; o = o->parent())
    for (Rigidbody* body : o->GetComponents<Rigidbody>())
      if (body->isActiveAndEnabled()) return body;
  return nullptr;
}

void Collider::FieldChanged() {
  // Without a record there is nothing to announce, so setters can be used before the collider is
  // enabled.
  if (record_) gameObject().NoteChange();
}

void Collider::OnEnable() {
  app().Service<PhysicsWorld>().Add(*this);
}

void Collider::OnDisable() {
  // The world is only looked up here, and removal is skipped when there is none.
  if (auto* world = app().FindService<PhysicsWorld>()) world->Remove(*this);
}

}  // namespace egress::physics
