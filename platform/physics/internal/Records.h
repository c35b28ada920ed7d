#pragma once

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/engine/Ref.h"
#include "platform/physics/ColliderShape.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/internal/Pose.h"

namespace egress {
class GameObject;
}

namespace egress::physics {
class Collider;
class Rigidbody;
}  // namespace egress::physics

namespace egress::physics::internal {

class WorldCore;
struct BodyRecord;
struct ColliderRecord;

// What one Bullet collision object stands for: a single collider, or the solid colliders
// of a body (the children of its compound shape, in child order). Its address is the
// collision object's user pointer.
struct Owner {
  ColliderRecord* single = nullptr;
  BodyRecord* body = nullptr;
  uint32_t layers = 0;  // the layers of its colliders, one bit each
  bool hasSolid = false;

  std::span<ColliderRecord* const> Parts() const;
  // The collider behind a hit on child `index` (ignored for a single collider).
  ColliderRecord* Part(int index) const;
};

// The world's view of one enabled collider, as it was last read.
struct ColliderRecord {
  Collider* collider = nullptr;
  Ref<Collider> ref;
  uint64_t order = 0;
  const WorldCore* core = nullptr;
  size_t slot = 0;  // place in the world's list

  ColliderShape shape;
  Pose pose;                         // the object's world pose
  Pose relative;                     // part of a body: the object's pose in the body object's frame
  uint64_t seenChanges = 0;          // the object's Transform::worldChanges() when pose was read
  uint64_t seenOwn = 0;              // the object's GameObject::ownChanges() then
  const GameObject* root = nullptr;  // the top of its hierarchy, for a static one
  size_t watchSlot = 0;              // its place in the list that watches it
  bool trigger = false;
  int layer = 0;
  BodyRecord* body = nullptr;  // the body it moves with, or null

  std::unique_ptr<btCollisionShape> btShape;
  // Standalone (static, or a trigger of a body): its own collision object.
  std::unique_ptr<btCollisionObject> object;
  Owner owner;
  int childIndex = -1;  // part of a body's compound

  // The contact tracker's note that no listener of its object or its body's object handles
  // stays of a kind (bit 1 trigger, bit 2 solid), valid while both objects' components are
  // those it was made with.
  unsigned quietStays = 0;
  uint64_t quietChanges = 0, quietBodyChanges = 0;

  bool IsPart() const { return body != nullptr && !trigger; }
};

// The world's view of one enabled body.
struct BodyRecord {
  Rigidbody* rigidbody = nullptr;
  Ref<Rigidbody> ref;
  GameObject* object = nullptr;
  size_t slot = 0;
  bool inert = false;  // a second body on one object: it does nothing

  // Settings as last applied.
  float mass = 1, drag = 0, angularDrag = 0;
  bool kinematic = false, gravity = true;
  Freeze constraints = Freeze::None;

  Pose written;              // the object's pose as the world last wrote or read it
  uint64_t seenChanges = 0;  // the object's Transform::worldChanges() then
  Vector3 velocityBefore;

  std::unique_ptr<btRigidBody> body;
  // A body of one solid collider is that collider's shape, placed at the collider (frame:
  // the collider in the object's frame); a body of several is a compound in the object's
  // frame. Bullet loses the contact of a compound resting exactly on something now and then.
  bool direct = false;
  btTransform frame = btTransform::getIdentity();
  std::unique_ptr<btCompoundShape> compound;
  btEmptyShape empty;
  Owner owner;
  std::vector<ColliderRecord*> parts;     // solid colliders, in compound child order
  std::vector<ColliderRecord*> triggers;  // trigger colliders that move with it
  bool inWorld = false;
  bool inWorldOnce = false;  // its Bullet body has been placed
};

inline std::span<ColliderRecord* const> Owner::Parts() const {
  if (single) return {&single, 1};
  if (body) return body->parts;
  return {};
}

inline ColliderRecord* Owner::Part(int index) const {
  if (single) return single;
  if (body && body->direct) return body->parts.front();
  if (body && index >= 0 && static_cast<size_t>(index) < body->parts.size())
    return body->parts[static_cast<size_t>(index)];
  return nullptr;
}

// Where Bullet has the collider's solid now.
inline btTransform PartWorldTransform(const ColliderRecord& r) {
  if (!r.IsPart()) return r.object->getWorldTransform();
  const btTransform& body = r.body->body->getWorldTransform();
  if (r.body->direct) return body;
  return body * r.body->compound->getChildTransform(r.childIndex);
}

inline const Owner* OwnerOf(const btCollisionObject* object) {
  return object ? static_cast<const Owner*>(object->getUserPointer()) : nullptr;
}

}  // namespace egress::physics::internal
