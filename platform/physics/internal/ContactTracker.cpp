#include "platform/physics/internal/ContactTracker.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>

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

ContactTracker::Pair* ContactTracker::Find(Pairs& pairs, const Key& key) {
  auto it = std::lower_bound(pairs.begin(), pairs.end(), key,
                             [](const Pair& p, const Key& k) { return p.key < k; });
  return it != pairs.end() && it->key == key ? &*it : nullptr;
}

// This step's touching pairs into found_, sorted, the points of one pair together.
void ContactTracker::Collect(btDispatcher& dispatcher, const WorldCore& core) {
  auto velocity = [](const ColliderRecord& r) {
    return r.body ? r.body->velocityBefore : Vector3{};
  };
  found_.clear();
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
      ColliderRecord& ra = firstIsA ? *c0 : *c1;
      ColliderRecord& rb = firstIsA ? *c1 : *c0;
      Key key{ra.order, rb.order};
      if (found_.empty() || !(found_.back().key == key)) {
        Pair& added = found_.emplace_back();
        added.key = key;
        added.a = &ra;
        added.b = &rb;
        added.velocityA = velocity(ra);
        added.velocityB = velocity(rb);
        added.trigger = trigger;
      }
      if (trigger) continue;
      // Bullet's normal points from body 1 towards body 0.
      Vector3 normal = FromBt(point.m_normalWorldOnB);
      found_.back().contacts.push_back({FromBt(point.getPositionWorldOnB()),
                                        firstIsA ? normal : -normal,
                                        static_cast<float>(point.getDistance())});
    }
  }
  // A pair met in several manifolds (parts of compounds) becomes one, points in order.
  // Bullet keeps its manifolds in no order of ours: the pairs are sorted by key and by
  // where they were met (small entries, not the pairs with their points), then moved.
  order_.clear();
  bool sorted = true;
  for (size_t i = 0; i < found_.size(); ++i) {
    if (i > 0 && !(found_[i - 1].key < found_[i].key)) sorted = false;
    order_.push_back({found_[i].key, static_cast<uint32_t>(i)});
  }
  if (sorted) return;
  std::sort(order_.begin(), order_.end(), [](const Met& x, const Met& y) {
    return x.key < y.key || (x.key == y.key && x.index < y.index);
  });
  merged_.clear();
  for (const Met& m : order_) {
    Pair& pair = found_[m.index];
    if (!merged_.empty() && merged_.back().key == pair.key) {
      auto& contacts = merged_.back().contacts;
      contacts.insert(contacts.end(), pair.contacts.begin(), pair.contacts.end());
    } else {
      merged_.push_back(std::move(pair));
    }
  }
  std::swap(found_, merged_);
}

void ContactTracker::Scan(btDispatcher& dispatcher, const WorldCore& core) {
  Collect(dispatcher, core);
  // Both lists are sorted by key: one walk finds the pairs that ended and carries on what
  // was told of those that go on.
  auto next = found_.begin();
  for (Pair& pair : current_) {
    while (next != found_.end() && next->key < pair.key)
      ++next;
    if (next != found_.end() && next->key == pair.key) {
      next->announced = pair.announced;
    } else if (pair.announced) {
      pair.contacts.clear();
      Queue(Kind::Exit, pair);
    }
  }
  for (const Pair& pair : found_)
    if (!pair.announced) Queue(Kind::Enter, pair);
  for (const Pair& pair : found_)
    if (pair.announced && StayHeard(pair)) Queue(Kind::Stay, pair);
  std::swap(current_, found_);
}

bool ContactTracker::HearsStays(ColliderRecord& r, bool trigger) {
  const GameObject& object = r.collider->gameObject();
  const GameObject* bodyObject = r.body && r.body->object != &object ? r.body->object : nullptr;
  const unsigned kind = trigger ? 1u : 2u;
  const uint64_t changes = object.componentChanges();
  const uint64_t bodyChanges = bodyObject ? bodyObject->componentChanges() : 0;
  if (r.quietChanges != changes || r.quietBodyChanges != bodyChanges) {
    r.quietStays = 0;
    r.quietChanges = changes;
    r.quietBodyChanges = bodyChanges;
  }
  // A listener's class only ever turns out not to handle stays, so quiet stays quiet until
  // the objects' components change.
  if (r.quietStays & kind) return false;
  for (const GameObject* o : {&object, bodyObject}) {
    if (!o) continue;
    for (const ListenerCache::Listener& l : listeners_.Of(*o))
      if (l.listener->HearsStays(trigger)) return true;
  }
  r.quietStays |= kind;
  return false;
}

bool ContactTracker::StayHeard(const Pair& pair) {
  return HearsStays(*pair.a, pair.trigger) || HearsStays(*pair.b, pair.trigger);
}

void ContactTracker::Queue(Kind kind, const Pair& pair) {
  auto hold = [](const ColliderRecord& r, Vector3 velocity) {
    Held h;
    if (Collider* c = r.ref.Get()) {
      h.collider = c->shared_from_this();
      h.object = c->gameObject().shared_from_this();
    }
    if (Rigidbody* b = r.body ? r.body->ref.Get() : nullptr) {
      h.body = b->shared_from_this();
      h.bodyObject = b->gameObject().shared_from_this();
    }
    h.velocity = velocity;
    return h;
  };
  Event e{kind,
          pair.key,
          pair.trigger,
          hold(*pair.a, pair.velocityA),
          hold(*pair.b, pair.velocityB),
          pair.contacts};
  if (e.a.collider && e.b.collider) queue_.push_back(std::move(e));
}

Collider* ContactTracker::Held::Get() const {
  return static_cast<Collider*>(collider.get());
}

Rigidbody* ContactTracker::Held::Body() const {
  return static_cast<Rigidbody*>(body.get());
}

void ContactTracker::Forget(const ColliderRecord& record) {
  std::erase_if(current_, [&](Pair& pair) {
    if (pair.key.a != record.order && pair.key.b != record.order) return false;
    if (pair.announced) {
      pair.contacts.clear();
      Queue(Kind::Exit, pair);
    }
    return true;
  });
}

void ContactTracker::Clear() {
  current_.clear();
  found_.clear();
  queue_.clear();
  listeners_.Clear();
}

void ContactTracker::Deliver() {
  if (delivering_) return;
  delivering_ = true;
  while (!queue_.empty()) {
    Event e = std::move(queue_.front());
    queue_.pop_front();
    if (e.kind != Kind::Exit) {
      // A pair that ended while its notification waited is not told any more.
      Pair* pair = Find(current_, e.key);
      if (!pair) continue;
      if (e.kind == Kind::Enter) pair->announced = true;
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
    const auto& cached = listeners_.Of(*object);
    if (cached.empty()) continue;
    // A listener may add or remove components. Tell never runs inside itself (Deliver does
    // not), so one copy's memory serves every notification.
    telling_.assign(cached.begin(), cached.end());
    for (const auto& [weak, listener] : telling_) {
      std::shared_ptr<Component> component = weak.lock();
      if (!component || !component->isActiveAndEnabled()) continue;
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
