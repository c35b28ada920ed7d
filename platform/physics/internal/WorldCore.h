#pragma once

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/engine/Ref.h"
#include "platform/math/Vector3.h"
#include "platform/physics/internal/ContactTracker.h"
#include "platform/physics/internal/Records.h"
#include "platform/physics/internal/StepWorld.h"

namespace egress {
class GameObject;
class Log;
}  // namespace egress

namespace egress::physics::internal {

// The Bullet side of a PhysicsWorld: the collision world, the records of every collider and
// body in it, reading them from their objects, stepping, and the rules of which pairs meet.
class WorldCore {
 public:
  explicit WorldCore(Log& log);
  ~WorldCore();
  WorldCore(const WorldCore&) = delete;
  WorldCore& operator=(const WorldCore&) = delete;

  // Colliders and bodies join at the next Flush (so that the colliders of an object whose
  // body is enabled after them join that body at once) and leave at once.
  void Add(Collider& collider);
  void Remove(Collider& collider);
  void Add(Rigidbody& body);
  void Remove(Rigidbody& body);
  void Flush();
  // Flush, then every transform and field read again.
  void Sync();
  // Sync, one simulation step, poses written back, notifications.
  void Step(float seconds);
  // The body's record, in the world and with its fields applied; null when it is not in
  // the world (disabled, or a second body on its object).
  BodyRecord* Prepare(Rigidbody& body);

  Vector3 gravity() const { return gravity_; }
  void SetGravity(Vector3 g);
  void SetLayersCollide(int a, int b, bool collide);
  bool LayersCollide(int a, int b) const;
  // The pair rules of PhysicsWorld.h, for two colliders and for two collision objects
  // (true when any of their colliders would meet).
  bool PartsReport(const ColliderRecord& a, const ColliderRecord& b) const;
  bool ObjectsMayPair(const btCollisionObject* a, const btCollisionObject* b) const;

  const btCollisionWorld& world() const { return *world_; }
  btCollisionWorld& world() { return *world_; }
  // Walking the bounds tree changes nothing, but Bullet's walks are not const.
  btBroadphaseInterface& broadphase() const { return *broadphase_; }
  size_t ColliderCount() const { return colliders_.size(); }
  size_t BodyCount() const { return bodies_.size(); }

 private:
  struct Located {
    Pose world;
    Pose relative;
    BodyRecord* body = nullptr;
  };
  class Dispatcher;
  struct PairFilter;

  Located Locate(const Collider& collider) const;
  BodyRecord* BodyAbove(const GameObject& object) const;

  void CreateCollider(Collider& collider);
  void Attach(ColliderRecord& r);
  void Detach(ColliderRecord& r);
  void Reattach(ColliderRecord& r);
  void Read(ColliderRecord& r, const Located& where);
  void SyncCollider(ColliderRecord& r);
  void ReplaceShape(ColliderRecord& r);
  void PlaceStandalone(ColliderRecord& r);
  btTransform ChildTransform(const ColliderRecord& r) const;
  void RefreshOwner(ColliderRecord& r);

  void CreateBody(Rigidbody& rigidbody);
  void RebuildBody(BodyRecord& b);
  bool ReadSettings(BodyRecord& b);  // true when something changed
  void ApplySettings(BodyRecord& b);
  void SyncSettings(BodyRecord& b);
  void SyncBody(BodyRecord& b);
  void AddToWorld(BodyRecord& b);
  void RemoveFromWorld(BodyRecord& b);
  void WriteBack();
  void RefreshPairs(ColliderRecord& r);
  void RefreshBodyPairs();
  void Watch(ColliderRecord& r);
  void Unwatch(ColliderRecord& r);
  static bool Unchanged(const ColliderRecord& r);
  std::vector<ColliderRecord*> Watched();

  Log& log_;
  std::unique_ptr<btDefaultCollisionConfiguration> config_;
  std::unique_ptr<PairFilter> filter_;  // outlives the world that calls it
  std::unique_ptr<Dispatcher> dispatcher_;
  std::unique_ptr<btDbvtBroadphase> broadphase_;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
  std::unique_ptr<StepWorld> world_;

  std::vector<std::unique_ptr<ColliderRecord>> colliders_;
  // Which colliders a step reads again. Those of bodies, every step; static ones by the top
  // object of their hierarchy, only when its change count moved (a level's thousand walls
  // are not looked at while nothing in the level changes).
  struct Hierarchy {
    // The top object; it may be gone (with members that moved away before it went, not
    // yet read again) or its address taken by a new one.
    std::weak_ptr<const GameObject> top;
    uint64_t seen = 0;     // GameObject::hierarchyChanges() of the top when last read
    bool readAll = false;  // a new top at a gone one's address: every member, once
    std::vector<ColliderRecord*> members;
  };
  std::vector<ColliderRecord*> moving_;
  std::unordered_map<const GameObject*, Hierarchy> statics_;
  std::vector<std::unique_ptr<BodyRecord>> bodies_;
  std::unordered_map<const GameObject*, BodyRecord*> bodyByObject_;
  std::vector<Ref<Collider>> pendingColliders_;
  std::vector<Ref<Rigidbody>> pendingBodies_;
  bool matrixChanged_ = false;
  uint32_t collide_[32];  // collide_[a] bit b: layers a and b meet
  Vector3 gravity_{0, -9.81f, 0};
  uint64_t nextOrder_ = 1;
  ContactTracker tracker_;
};

}  // namespace egress::physics::internal
