#include "platform/physics/internal/WorldCore.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include <algorithm>

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/internal/BulletConvert.h"
#include "platform/physics/internal/TriggerOverlap.h"

namespace egress::physics::internal {

namespace {

// Box edges are rounded by this much for Bullet's convex tests (metres); less on small boxes.
constexpr float BoxMargin = 0.01f;
constexpr float MinimumMass = 1e-4f;
constexpr size_t RebuildTreeAfter = 256;  // colliders joining in one go
// A rebuilt bounds tree splits groups down to this size at their middle and pairs the rest
// closest first, which costs the square of the group's size for each pair made.
constexpr int PairedBelow = 16;

uint32_t LayerBit(int layer) {
  return 1u << layer;
}

int ClampLayer(int layer) {
  return layer >= 0 && layer < 32 ? layer : 0;
}

std::unique_ptr<btCollisionShape> MakeShape(const ColliderShape& s) {
  std::unique_ptr<btCollisionShape> shape;
  switch (s.kind) {
    case ColliderShape::Kind::Box: {
      auto box = std::make_unique<btBoxShape>(ToBt(s.halfExtents));
      float smallest = std::min({s.halfExtents.x, s.halfExtents.y, s.halfExtents.z});
      box->setMargin(std::min(BoxMargin, smallest * 0.25f));
      shape = std::move(box);
      break;
    }
    case ColliderShape::Kind::Sphere:
      shape = std::make_unique<btSphereShape>(s.radius);
      break;
    case ColliderShape::Kind::Capsule: {
      float height = 2 * s.halfSegment;
      if (s.axis == 0) shape = std::make_unique<btCapsuleShapeX>(s.radius, height);
      if (s.axis == 1) shape = std::make_unique<btCapsuleShape>(s.radius, height);
      if (s.axis == 2) shape = std::make_unique<btCapsuleShapeZ>(s.radius, height);
      break;
    }
  }
  return shape;
}

// Bullet asks this about each pair of children when a body's compound meets something, so
// that the colliders of one body keep their own layers.
bool ChildPairAllowed(const btCollisionShape* shape0, const btCollisionShape* shape1) {
  auto* r0 = static_cast<const ColliderRecord*>(shape0->getUserPointer());
  auto* r1 = static_cast<const ColliderRecord*>(shape1->getUserPointer());
  if (!r0 || !r1) return true;  // a query's own shape
  return r0->core->PartsReport(*r0, *r1);
}

// The radius of a ball that fits inside every solid of a body (0 without solids).
float InnerRadius(const std::vector<ColliderRecord*>& parts) {
  float inner = 0;
  for (size_t i = 0; i < parts.size(); ++i) {
    const ColliderShape& s = parts[i]->shape;
    float r = s.kind == ColliderShape::Kind::Box
                  ? std::min({s.halfExtents.x, s.halfExtents.y, s.halfExtents.z})
                  : s.radius;
    inner = i == 0 ? r : std::min(inner, r);
  }
  return inner;
}

template <class T>
void SwapRemove(std::vector<std::unique_ptr<T>>& list, T& item) {
  size_t slot = item.slot;
  if (slot + 1 != list.size()) {
    std::swap(list[slot], list.back());
    list[slot]->slot = slot;
  }
  list.pop_back();
}

bool IsTrigger(const btCollisionObjectWrapper* w) {
  int flags = w->getCollisionObject()->getCollisionFlags();
  return (flags & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
}

}  // namespace

class WorldCore::Dispatcher : public btCollisionDispatcher {
 public:
  Dispatcher(btCollisionConfiguration* config, const WorldCore& core)
      : btCollisionDispatcher(config), core_(core) {}
  bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
    return core_.ObjectsMayPair(a, b) && btCollisionDispatcher::needsCollision(a, b);
  }
  btCollisionAlgorithm* findAlgorithm(const btCollisionObjectWrapper* a,
                                      const btCollisionObjectWrapper* b,
                                      btPersistentManifold* shared,
                                      ebtDispatcherQueryType type) override {
    // Children of a compound share its manifold; those keep Bullet's own algorithms.
    bool stepPair = type == BT_CONTACT_POINT_ALGORITHMS && shared == nullptr;
    if (stepPair && (IsTrigger(a) || IsTrigger(b)) &&
        TriggerOverlap::Handles(*a->getCollisionShape(), *b->getCollisionShape())) {
      btCollisionAlgorithmConstructionInfo info;
      info.m_dispatcher1 = this;
      return new (allocateCollisionAlgorithm(sizeof(TriggerOverlap))) TriggerOverlap(info);
    }
    return btCollisionDispatcher::findAlgorithm(a, b, shared, type);
  }

 private:
  const WorldCore& core_;
};

struct WorldCore::PairFilter : btOverlapFilterCallback {
  explicit PairFilter(const WorldCore& c) : core(c) {}
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    return core.ObjectsMayPair(static_cast<const btCollisionObject*>(p0->m_clientObject),
                               static_cast<const btCollisionObject*>(p1->m_clientObject));
  }
  const WorldCore& core;
};

WorldCore::WorldCore(Log& log) : log_(log) {
  gCompoundChildShapePairCallback = &ChildPairAllowed;
  gCompoundCompoundChildShapePairCallback = &ChildPairAllowed;
  config_ = std::make_unique<btDefaultCollisionConfiguration>();
  filter_ = std::make_unique<PairFilter>(*this);
  dispatcher_ = std::make_unique<Dispatcher>(config_.get(), *this);
  broadphase_ = std::make_unique<btDbvtBroadphase>();
  solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
  world_ = std::make_unique<StepWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(),
                                       config_.get());
  world_->getPairCache()->setOverlapFilterCallback(filter_.get());
  // Static colliders are moved by us, which updates their bounds; only bodies need it
  // every step.
  world_->setForceUpdateAllAabbs(false);
  // The tree of colliders that stand still is rebuilt whole after a scene's load; Bullet's
  // default of reworking one in a hundred of its leaves every step only moves memory about.
  broadphase_->m_fupdates = 0;
  world_->setGravity(btVector3(0, 0, 0));  // each body gets its own
  std::fill(std::begin(collide_), std::end(collide_), 0xFFFFFFFFu);
}

WorldCore::~WorldCore() {
  tracker_.Clear();
  for (auto& r : colliders_) {
    if (r->object) world_->removeCollisionObject(r->object.get());
    r->collider->record_ = nullptr;
  }
  for (auto& b : bodies_) {
    RemoveFromWorld(*b);
    b->rigidbody->record_ = nullptr;
  }
}

// --- membership ---

void WorldCore::Add(Collider& collider) {
  if (collider.order_ == 0) collider.order_ = nextOrder_++;
  if (collider.record_) return;
  pendingColliders_.emplace_back(&collider);
}

void WorldCore::Remove(Collider& collider) {
  std::erase_if(pendingColliders_,
                [&](const Ref<Collider>& r) { return r.Get() == &collider || !r; });
  ColliderRecord* r = collider.record_;
  if (!r) return;
  Detach(*r);
  collider.record_ = nullptr;
  SwapRemove(colliders_, *r);
  tracker_.Deliver();
}

void WorldCore::Add(Rigidbody& body) {
  if (body.record_) return;
  pendingBodies_.emplace_back(&body);
}

void WorldCore::Remove(Rigidbody& rigidbody) {
  std::erase_if(pendingBodies_,
                [&](const Ref<Rigidbody>& r) { return r.Get() == &rigidbody || !r; });
  BodyRecord* b = rigidbody.record_;
  if (!b) return;
  if (!b->inert) {
    rigidbody.pendingVelocity_ = FromBt(b->body->getLinearVelocity());
    rigidbody.pendingAngular_ = FromBt(b->body->getAngularVelocity());
    bodyByObject_.erase(b->object);
    // Its colliders go to the next body up, or become static.
    std::vector<ColliderRecord*> members = b->parts;
    members.insert(members.end(), b->triggers.begin(), b->triggers.end());
    for (ColliderRecord* m : members)
      Reattach(*m);
    RemoveFromWorld(*b);
  }
  rigidbody.record_ = nullptr;
  SwapRemove(bodies_, *b);
  tracker_.Deliver();
}

void WorldCore::Flush() {
  if (pendingBodies_.empty() && pendingColliders_.empty()) return;
  auto bodies = std::move(pendingBodies_);
  pendingBodies_.clear();
  for (auto& ref : bodies)
    if (Rigidbody* b = ref.Get(); b && !b->record_ && b->isActiveAndEnabled()) CreateBody(*b);
  auto colliders = std::move(pendingColliders_);
  pendingColliders_.clear();
  for (auto& ref : colliders)
    if (Collider* c = ref.Get(); c && !c->record_ && c->isActiveAndEnabled()) CreateCollider(*c);
  // A scene's worth of colliders at once: rebuild the bounds tree from the top, which
  // queries then walk faster than the tree grown one insertion at a time.
  if (colliders.size() >= RebuildTreeAfter)
    for (btDbvt& tree : broadphase_->m_sets)
      tree.optimizeTopDown(PairedBelow);
  tracker_.Deliver();
}

BodyRecord* WorldCore::Prepare(Rigidbody& rigidbody) {
  Flush();
  BodyRecord* b = rigidbody.record_;
  if (!b || b->inert) return nullptr;
  SyncSettings(*b);
  return b;
}

// --- where colliders are ---

BodyRecord* WorldCore::BodyAbove(const GameObject& object) const {
  if (bodyByObject_.empty()) return nullptr;
  for (const GameObject* o = &object; o; o = o->parent())
    if (auto it = bodyByObject_.find(o); it != bodyByObject_.end()) return it->second;
  return nullptr;
}

WorldCore::Located WorldCore::Locate(const Collider& collider) const {
  const GameObject& object = collider.gameObject();
  Located l;
  l.world = WorldPose(object.transform());
  l.body = BodyAbove(object);
  if (l.body) {
    if (l.body->object == &object) {
      l.relative = Pose{};
      l.relative.scale = l.world.scale;
    } else {
      l.relative = PoseBelow(object.transform(), l.body->object->transform());
    }
  }
  return l;
}

void WorldCore::Read(ColliderRecord& r, const Located& where) {
  r.seenChanges = r.collider->gameObject().transform().worldChanges();
  r.seenOwn = r.collider->gameObject().ownChanges();
  r.pose = where.world;
  r.relative = where.relative;
  r.body = where.body;
  r.shape = r.collider->Shape(where.world.scale);
  r.trigger = r.collider->isTrigger();
  r.layer = ClampLayer(r.collider->gameObject().layer());
}

btTransform WorldCore::ChildTransform(const ColliderRecord& r) const {
  return ToBt(r.relative.position + r.relative.rotation * r.shape.offset, r.relative.rotation);
}

void WorldCore::PlaceStandalone(ColliderRecord& r) {
  r.object->setWorldTransform(
      ToBt(r.pose.position + r.pose.rotation * r.shape.offset, r.pose.rotation));
  if (r.object->getBroadphaseHandle()) world_->updateSingleAabb(r.object.get());
}

// --- colliders ---

void WorldCore::CreateCollider(Collider& collider) {
  auto record = std::make_unique<ColliderRecord>();
  ColliderRecord& r = *record;
  r.collider = &collider;
  r.ref = &collider;
  r.order = collider.order_;
  r.core = this;
  r.slot = colliders_.size();
  collider.record_ = &r;
  colliders_.push_back(std::move(record));
  Read(r, Locate(collider));
  Attach(r);
}

void WorldCore::Attach(ColliderRecord& r) {
  Watch(r);
  r.quietStays = 0;  // perhaps another body's object now
  r.btShape = MakeShape(r.shape);
  r.btShape->setUserPointer(&r);
  if (r.IsPart()) {
    r.body->parts.push_back(&r);
    RebuildBody(*r.body);
    return;
  }
  if (r.body) r.body->triggers.push_back(&r);
  r.owner = Owner{};
  r.owner.single = &r;
  r.object = std::make_unique<btCollisionObject>();
  r.object->setCollisionShape(r.btShape.get());
  r.object->setUserPointer(&r.owner);
  int flags = r.body ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
  if (r.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  r.object->setCollisionFlags(flags);
  // A static collider sleeps so that Bullet leaves its bounds alone; one that moves with a
  // body stays awake.
  r.object->forceActivationState(r.body ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
  RefreshOwner(r);
  PlaceStandalone(r);
  world_->addCollisionObject(r.object.get(), -1, -1);
}

void WorldCore::Detach(ColliderRecord& r) {
  Unwatch(r);
  tracker_.Forget(r);
  if (r.IsPart()) {
    std::erase(r.body->parts, &r);
    r.childIndex = -1;
    RebuildBody(*r.body);
  } else if (r.object) {
    if (r.body) std::erase(r.body->triggers, &r);
    world_->removeCollisionObject(r.object.get());
    r.object.reset();
  }
  r.btShape.reset();
}

void WorldCore::Reattach(ColliderRecord& r) {
  Detach(r);
  Read(r, Locate(*r.collider));
  Attach(r);
}

void WorldCore::RefreshOwner(ColliderRecord& r) {
  if (r.IsPart()) {
    Owner& o = r.body->owner;
    o.layers = 0;
    for (const ColliderRecord* p : r.body->parts)
      o.layers |= LayerBit(p->layer);
    return;
  }
  r.owner.layers = LayerBit(r.layer);
  r.owner.hasSolid = !r.trigger;
}

void WorldCore::ReplaceShape(ColliderRecord& r) {
  auto old = std::move(r.btShape);  // still used until the new one is in place
  r.btShape = MakeShape(r.shape);
  r.btShape->setUserPointer(&r);
  if (r.IsPart()) {
    RebuildBody(*r.body);
  } else {
    r.object->setCollisionShape(r.btShape.get());
    // Cached pair algorithms know the old shape.
    world_->getPairCache()->cleanProxyFromPairs(r.object->getBroadphaseHandle(), dispatcher_.get());
    PlaceStandalone(r);
  }
}

void WorldCore::SyncCollider(ColliderRecord& r) {
  Collider& c = *r.collider;
  // Most colliders never move: their pose is read again only when their transform or an
  // ancestor's changed (a new body above or below them reattaches them on its own).
  uint64_t changes = c.gameObject().transform().worldChanges();
  Located where = changes == r.seenChanges ? Located{r.pose, r.relative, r.body} : Locate(c);
  r.seenChanges = changes;
  r.seenOwn = c.gameObject().ownChanges();
  if (r.root && r.root != &c.gameObject().root()) {
    Unwatch(r);
    Watch(r);
  }
  if (where.body != r.body || c.isTrigger() != r.trigger) {
    Detach(r);
    Read(r, where);
    Attach(r);
    return;
  }
  if (int layer = ClampLayer(c.gameObject().layer()); layer != r.layer) {
    r.layer = layer;
    RefreshOwner(r);
    RefreshPairs(r);
  }
  ColliderShape shape = c.Shape(where.world.scale);
  bool moved = r.IsPart() ? where.relative != r.relative : where.world != r.pose;
  r.pose = where.world;
  r.relative = where.relative;
  if (shape != r.shape) {
    r.shape = shape;
    ReplaceShape(r);
  } else if (moved && r.IsPart()) {
    BodyRecord& b = *r.body;
    if (b.direct) {
      b.frame = ChildTransform(r);
      b.body->setWorldTransform(ToBt(b.written.position, b.written.rotation) * b.frame);
    } else {
      b.compound->updateChildTransform(r.childIndex, ChildTransform(r), true);
    }
    world_->updateSingleAabb(b.body.get());
  } else if (moved) {
    PlaceStandalone(r);
  }
}

void WorldCore::Watch(ColliderRecord& r) {
  if (r.body) {
    r.root = nullptr;
    r.watchSlot = moving_.size();
    moving_.push_back(&r);
    return;
  }
  r.root = &r.collider->gameObject().root();
  auto [it, added] = statics_.try_emplace(r.root);
  Hierarchy& h = it->second;
  if (added) {
    h.top = r.root->weak_from_this();
    h.seen = r.root->hierarchyChanges();
  } else if (h.top.expired()) {
    // A new top at a gone one's address: every member is read at the next step.
    h.top = r.root->weak_from_this();
    h.seen = ~r.root->hierarchyChanges();
    h.readAll = true;
  }
  r.watchSlot = it->second.members.size();
  it->second.members.push_back(&r);
}

void WorldCore::Unwatch(ColliderRecord& r) {
  auto group = r.root ? statics_.find(r.root) : statics_.end();
  std::vector<ColliderRecord*>& list = group != statics_.end() ? group->second.members : moving_;
  if (r.watchSlot + 1 != list.size()) {
    list[r.watchSlot] = list.back();
    list[r.watchSlot]->watchSlot = r.watchSlot;
  }
  list.pop_back();
  if (r.root && list.empty()) statics_.erase(group);
  r.root = nullptr;
}

// A static collider changes only through its own object (its fields, layer, parent) or
// a move of its object or one above it.
bool WorldCore::Unchanged(const ColliderRecord& r) {
  const GameObject& object = r.collider->gameObject();
  return object.ownChanges() == r.seenOwn && object.transform().worldChanges() == r.seenChanges;
}

// The colliders to read again this step. In a hierarchy that changed, only those whose
// object or place changed: a level whose doors and drawers hang under one top object
// swings a door without reading its thousand other colliders.
std::vector<ColliderRecord*> WorldCore::Watched() {
  std::vector<ColliderRecord*> due = moving_;
  for (auto& [root, hierarchy] : statics_) {
    std::shared_ptr<const GameObject> top = hierarchy.top.lock();
    bool all = !top || hierarchy.readAll;
    hierarchy.readAll = false;
    if (top) {
      uint64_t changes = top->hierarchyChanges();
      if (changes == hierarchy.seen) continue;
      hierarchy.seen = changes;
    }
    for (ColliderRecord* r : hierarchy.members)
      if (all || !Unchanged(*r)) due.push_back(r);
  }
  return due;
}

// --- bodies ---

void WorldCore::CreateBody(Rigidbody& rigidbody) {
  auto record = std::make_unique<BodyRecord>();
  BodyRecord& b = *record;
  b.rigidbody = &rigidbody;
  b.ref = &rigidbody;
  b.object = &rigidbody.gameObject();
  b.slot = bodies_.size();
  rigidbody.record_ = &b;
  bodies_.push_back(std::move(record));
  if (bodyByObject_.contains(b.object)) {
    b.inert = true;
    log_.Warning("physics: '" + b.object->Path() +
                 "' has more than one Rigidbody; only the first one moves it");
    return;
  }
  bodyByObject_[b.object] = &b;
  b.owner.body = &b;
  b.written = WorldPose(b.object->transform());
  b.seenChanges = b.object->transform().worldChanges();
  btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, &b.empty);
  b.body = std::make_unique<btRigidBody>(info);
  b.body->setUserPointer(&b.owner);
  b.body->setFlags(b.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
  b.body->forceActivationState(DISABLE_DEACTIVATION);
  ReadSettings(b);
  RebuildBody(b);
  if (!b.kinematic) {
    b.body->setLinearVelocity(ToBt(rigidbody.pendingVelocity_) * b.body->getLinearFactor());
    b.body->setAngularVelocity(ToBt(rigidbody.pendingAngular_) * b.body->getAngularFactor());
  }
  // Colliders already in the world below it now move with it.
  for (Collider* c : b.object->GetComponentsInChildren<Collider>())
    if (c->record_ && c->record_->body != BodyAbove(c->gameObject())) Reattach(*c->record_);
}

void WorldCore::AddToWorld(BodyRecord& b) {
  if (b.inWorld) return;
  world_->addRigidBody(b.body.get(), -1, -1);
  b.inWorld = true;
}

void WorldCore::RemoveFromWorld(BodyRecord& b) {
  if (!b.inWorld) return;
  world_->removeRigidBody(b.body.get());
  b.inWorld = false;
}

void WorldCore::RebuildBody(BodyRecord& b) {
  RemoveFromWorld(b);
  // Where the body is: keep a moving body's place when its solids change.
  btTransform objectPose = ToBt(b.written.position, b.written.rotation);
  if (b.inWorldOnce) objectPose = b.body->getWorldTransform() * b.frame.inverse();
  b.direct = b.parts.size() == 1;
  b.frame = btTransform::getIdentity();
  std::unique_ptr<btCompoundShape> compound;
  btCollisionShape* shape = &b.empty;
  if (b.direct) {
    b.parts[0]->childIndex = 0;
    b.frame = ChildTransform(*b.parts[0]);
    shape = b.parts[0]->btShape.get();
  } else if (!b.parts.empty()) {
    compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.parts.size()));
    for (size_t i = 0; i < b.parts.size(); ++i) {
      ColliderRecord& p = *b.parts[i];
      p.childIndex = static_cast<int>(i);
      compound->addChildShape(ChildTransform(p), p.btShape.get());
    }
    shape = compound.get();
  }
  b.body->setCollisionShape(shape);
  b.compound = std::move(compound);
  btTransform placed = objectPose * b.frame;
  b.body->setWorldTransform(placed);
  b.body->setInterpolationWorldTransform(placed);
  b.owner.hasSolid = !b.parts.empty();
  b.owner.layers = 0;
  for (const ColliderRecord* p : b.parts)
    b.owner.layers |= LayerBit(p->layer);
  ApplySettings(b);
  AddToWorld(b);
  b.inWorldOnce = true;
}

bool WorldCore::ReadSettings(BodyRecord& b) {
  const Rigidbody& rb = *b.rigidbody;
  float mass = std::max(rb.mass, MinimumMass);
  float drag = std::clamp(rb.drag, 0.0f, 1.0f);
  float angularDrag = std::clamp(rb.angularDrag, 0.0f, 1.0f);
  bool changed = mass != b.mass || drag != b.drag || angularDrag != b.angularDrag ||
                 rb.isKinematic != b.kinematic || rb.useGravity != b.gravity ||
                 rb.constraints != b.constraints;
  b.mass = mass;
  b.drag = drag;
  b.angularDrag = angularDrag;
  b.kinematic = rb.isKinematic;
  b.gravity = rb.useGravity;
  b.constraints = rb.constraints;
  return changed;
}

void WorldCore::ApplySettings(BodyRecord& b) {
  btRigidBody& body = *b.body;
  int flags = body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
  if (b.kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  body.setCollisionFlags(flags);
  if (b.kinematic) {
    body.setMassProps(0, btVector3(0, 0, 0));
  } else {
    btVector3 inertia(0, 0, 0);
    if (b.parts.size() == 1)
      b.parts[0]->btShape->calculateLocalInertia(b.mass, inertia);
    else if (!b.parts.empty())
      b.compound->calculateLocalInertia(b.mass, inertia);
    else
      inertia = btVector3(1, 1, 1) * (0.004f * b.mass);  // a 10 cm ball
    body.setMassProps(b.mass, inertia);
  }
  body.updateInertiaTensor();
  body.setDamping(b.drag, b.angularDrag);
  body.setGravity(b.gravity && !b.kinematic ? ToBt(gravity_) : btVector3(0, 0, 0));
  auto free = [&](Freeze axis) { return IsFrozen(b.constraints, axis) ? 0.0f : 1.0f; };
  body.setLinearFactor(
      btVector3(free(Freeze::PositionX), free(Freeze::PositionY), free(Freeze::PositionZ)));
  body.setAngularFactor(
      btVector3(free(Freeze::RotationX), free(Freeze::RotationY), free(Freeze::RotationZ)));
  // A small, fast body moves no further in one step than into what it meets (Bullet's
  // swept sphere), so that a thrown stone neither sinks into the floor nor passes through.
  float inner = InnerRadius(b.parts);
  body.setCcdMotionThreshold(b.kinematic ? 0 : inner);
  body.setCcdSweptSphereRadius(inner * 0.9f);
  // Bullet keeps a velocity along an axis frozen now; the axis must stop at once.
  body.setLinearVelocity(body.getLinearVelocity() * body.getLinearFactor());
  body.setAngularVelocity(body.getAngularVelocity() * body.getAngularFactor());
}

void WorldCore::SyncSettings(BodyRecord& b) {
  bool wasKinematic = b.kinematic;
  if (!ReadSettings(b)) return;
  bool switched = wasKinematic != b.kinematic;
  if (switched) RemoveFromWorld(b);
  ApplySettings(b);
  if (switched) {
    // Either way the body starts still: a kinematic one moves only with its transform, a
    // dynamic one from rest unless code gives it a velocity.
    b.body->setLinearVelocity(btVector3(0, 0, 0));
    b.body->setAngularVelocity(btVector3(0, 0, 0));
    btTransform t = b.body->getWorldTransform();
    b.body->setInterpolationWorldTransform(t);
    AddToWorld(b);
  }
}

void WorldCore::SyncBody(BodyRecord& b) {
  if (b.inert) return;
  SyncSettings(b);
  if (uint64_t changes = b.object->transform().worldChanges(); changes != b.seenChanges) {
    b.seenChanges = changes;
    Pose pose = WorldPose(b.object->transform());
    if (pose.position != b.written.position || pose.rotation != b.written.rotation) {
      // Moved by code: a kinematic body follows, a dynamic one is teleported.
      btTransform t = ToBt(pose.position, pose.rotation) * b.frame;
      b.body->setWorldTransform(t);
      if (!b.kinematic) b.body->setInterpolationWorldTransform(t);
      world_->updateSingleAabb(b.body.get());
    }
    b.written = pose;
  }
  b.velocityBefore = FromBt(b.body->getLinearVelocity());
}

void WorldCore::WriteBack() {
  for (auto& b : bodies_) {
    if (b->inert || b->kinematic) continue;
    btTransform t = b->body->getWorldTransform() * b->frame.inverse();
    Transform& transform = b->object->transform();
    transform.SetPositionAndRotation(FromBt(t.getOrigin()), FromBt(t.getRotation()));
    b->written = WorldPose(transform);
    b->seenChanges = transform.worldChanges();
    world_->updateSingleAabb(b->body.get());
  }
}

// --- stepping ---

void WorldCore::Sync() {
  Flush();
  for (size_t i = 0; i < bodies_.size(); ++i)
    SyncBody(*bodies_[i]);
  // Reading one may move it between the lists (a new parent, a new top), never free it.
  for (ColliderRecord* r : Watched())
    SyncCollider(*r);
  if (matrixChanged_) RefreshBodyPairs();
  tracker_.Deliver();
}

void WorldCore::Step(float seconds) {
  Sync();
  world_->stepSimulation(seconds, 0, seconds);
  WriteBack();
  tracker_.Scan(*dispatcher_, *this);
  tracker_.Deliver();
}

// --- rules ---

void WorldCore::SetGravity(Vector3 g) {
  gravity_ = g;
  for (auto& b : bodies_)
    if (!b->inert) ApplySettings(*b);
}

void WorldCore::SetLayersCollide(int a, int b, bool collide) {
  uint32_t bitA = LayerBit(a), bitB = LayerBit(b);
  collide_[a] = collide ? collide_[a] | bitB : collide_[a] & ~bitB;
  collide_[b] = collide ? collide_[b] | bitA : collide_[b] & ~bitA;
  matrixChanged_ = true;
}

bool WorldCore::LayersCollide(int a, int b) const {
  return (collide_[ClampLayer(a)] >> ClampLayer(b)) & 1u;
}

bool WorldCore::PartsReport(const ColliderRecord& a, const ColliderRecord& b) const {
  if (a.body == b.body) return false;  // one body, or both static
  if (!LayersCollide(a.layer, b.layer)) return false;
  if (a.trigger || b.trigger) return true;
  return (a.body && !a.body->kinematic) || (b.body && !b.body->kinematic);
}

bool WorldCore::ObjectsMayPair(const btCollisionObject* a, const btCollisionObject* b) const {
  const Owner* oa = OwnerOf(a);
  const Owner* ob = OwnerOf(b);
  if (!oa || !ob) return false;
  for (const ColliderRecord* pa : oa->Parts())
    for (const ColliderRecord* pb : ob->Parts())
      if (PartsReport(*pa, *pb)) return true;
  return false;
}

// Bullet asks the pair rules only when two bounds begin to overlap; after the rules change
// for an object, its pairs are found again from scratch.
void WorldCore::RefreshPairs(ColliderRecord& r) {
  btCollisionObject* object = r.IsPart() ? r.body->body.get() : r.object.get();
  if (object && object->getBroadphaseHandle()) world_->refreshBroadphaseProxy(object);
}

// Every pair has a body on one side, so a new layer matrix needs only theirs found again.
void WorldCore::RefreshBodyPairs() {
  matrixChanged_ = false;
  for (auto& b : bodies_) {
    if (b->inert) continue;
    if (b->inWorld) world_->refreshBroadphaseProxy(b->body.get());
    for (ColliderRecord* t : b->triggers)
      RefreshPairs(*t);
  }
}

}  // namespace egress::physics::internal
