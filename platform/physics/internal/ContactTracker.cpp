#include "platform/physics/internal/ContactTracker.h"

#include <btBulletDynamicsCommon.h>

#include "platform/engine/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/CollisionListener.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/internal/BulletConvert.h"
#include "platform/physics/internal/Records.h"
#include "platform/physics/internal/WorldCore.h"

namespace egress::physics::internal {

namespace {

// Solid colliders count as touching within this gap, so that a body resting on another
// does not flicker in and out of contact (metres).
constexpr float ContactOffset = 0.01f;

}  // namespace

void ContactTracker::Scan(btDispatcher& dispatcher, const WorldCore& core) {
  auto side = [](const ColliderRecord& r) {
    Side s;
    s.collider = r.ref;
    if (r.body) {
      s.body = r.body->ref;
      s.velocity = r.body->velocityBefore;
    }
    return s;
  };
  std::map<Key, Pair> found;
  for (int m = 0; m < dispatcher.getNumManifolds(); ++m) {
    const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(m);
    const Owner* owner0 = OwnerOf(manifold->getBody0());
    const Owner* owner1 = OwnerOf(manifold->getBody1());
    if (!owner0 || !owner1) continue;
    for (int i = 0; i < manifold->getNumContacts(); ++i) {
      const btManifoldPoint& point = manifold->getContactPoint(i);
      ColliderRecord* c0 = owner0->Part(point.m_index0);
      ColliderRecord* c1 = owner1->Part(point.m_index1);
      if (!c0 || !c1 || c0 == c1) continue;
      bool trigger = c0->trigger || c1->trigger;
      if (point.getDistance() > (trigger ? 0.0f : ContactOffset)) continue;
      if (!core.PartsReport(*c0, *c1)) continue;
      bool firstIsA = c0->order < c1->order;
      const ColliderRecord& ra = firstIsA ? *c0 : *c1;
      const ColliderRecord& rb = firstIsA ? *c1 : *c0;
      auto [it, added] = found.try_emplace(Key{ra.order, rb.order});
      Pair& pair = it->second;
      if (added) {
        pair.a = side(ra);
        pair.b = side(rb);
        pair.trigger = trigger;
      }
      if (trigger) continue;
      // Bullet's normal points from body 1 towards body 0.
      Vector3 normal = FromBt(point.m_normalWorldOnB);
      pair.contacts.push_back({FromBt(point.getPositionWorldOnB()), firstIsA ? normal : -normal,
                               static_cast<float>(point.getDistance())});
    }
  }
  for (auto& [key, pair] : current_) {
    if (found.contains(key) || !pair.announced) continue;
    pair.contacts.clear();
    Queue(Kind::Exit, key, pair);
  }
  for (auto& [key, pair] : found)
    if (auto old = current_.find(key); old == current_.end() || !old->second.announced)
      Queue(Kind::Enter, key, pair);
  for (auto& [key, pair] : found)
    if (auto old = current_.find(key); old != current_.end() && old->second.announced) {
      pair.announced = true;
      Queue(Kind::Stay, key, pair);
    }
  current_ = std::move(found);
}

void ContactTracker::Queue(Kind kind, const Key& key, const Pair& pair) {
  auto hold = [](const Side& side) {
    Held h;
    if (Collider* c = side.collider.Get()) {
      h.collider = c->shared_from_this();
      h.object = c->gameObject().shared_from_this();
    }
    if (Rigidbody* b = side.body.Get()) {
      h.body = b->shared_from_this();
      h.bodyObject = b->gameObject().shared_from_this();
    }
    h.velocity = side.velocity;
    return h;
  };
  Event e{kind, key, pair.trigger, hold(pair.a), hold(pair.b), pair.contacts};
  if (e.a.collider && e.b.collider) queue_.push_back(std::move(e));
}

Collider* ContactTracker::Held::Get() const {
  return static_cast<Collider*>(collider.get());
}

Rigidbody* ContactTracker::Held::Body() const {
  return static_cast<Rigidbody*>(body.get());
}

void ContactTracker::Forget(const ColliderRecord& record) {
  for (auto it = current_.begin(); it != current_.end();) {
    if (it->first.a != record.order && it->first.b != record.order) {
      ++it;
      continue;
    }
    if (it->second.announced) {
      it->second.contacts.clear();
      Queue(Kind::Exit, it->first, it->second);
    }
    it = current_.erase(it);
  }
}

void ContactTracker::Clear() {
  current_.clear();
  queue_.clear();
}

void ContactTracker::Deliver() {
  if (delivering_) return;
  delivering_ = true;
  while (!queue_.empty()) {
    Event e = std::move(queue_.front());
    queue_.pop_front();
    if (e.kind != Kind::Exit) {
      // A pair that ended while its notification waited is not told any more.
      auto it = current_.find(e.key);
      if (it == current_.end()) continue;
      if (e.kind == Kind::Enter) it->second.announced = true;
    }
    Tell(e);
  }
  delivering_ = false;
}

void ContactTracker::Tell(const Event& e) {
  Collision toA{e.b.Get(), e.b.Body(), e.a.velocity - e.b.velocity, e.contacts};
  TellSide(e.kind, e.trigger, e.a, e.b, toA);
  Collision toB{e.a.Get(), e.a.Body(), -toA.relativeVelocity, e.contacts};
  for (auto& c : toB.contacts)
    c.normal = -c.normal;
  TellSide(e.kind, e.trigger, e.b, e.a, toB);
}

void ContactTracker::TellSide(Kind kind, bool trigger, const Held& self, const Held& other,
                              const Collision& collision) {
  // A destroyed object hears nothing; one whose Enter was skipped hears no more either.
  if (kind != Kind::Exit && other.object->IsDestroyed()) return;
  GameObject* bodyObject = self.bodyObject != self.object ? self.bodyObject.get() : nullptr;
  for (GameObject* object : {self.object.get(), bodyObject}) {
    if (!object || object->IsDestroyed()) continue;
    auto components = object->Components();  // a listener may add or remove components
    for (const auto& component : components) {
      if (!component->isActiveAndEnabled()) continue;
      auto* listener = dynamic_cast<CollisionListener*>(component.get());
      if (!listener) continue;
      Collider& o = *other.Get();
      if (trigger) {
        if (kind == Kind::Enter) listener->OnTriggerEnter(o);
        if (kind == Kind::Stay) listener->OnTriggerStay(o);
        if (kind == Kind::Exit) listener->OnTriggerExit(o);
      } else {
        if (kind == Kind::Enter) listener->OnCollisionEnter(collision);
        if (kind == Kind::Stay) listener->OnCollisionStay(collision);
        if (kind == Kind::Exit) listener->OnCollisionExit(collision);
      }
    }
  }
}

}  // namespace egress::physics::internal
