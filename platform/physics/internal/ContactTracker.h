#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "platform/engine/Ref.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/internal/ListenerCache.h"

class btDispatcher;

namespace egress {
class Component;
class GameObject;
}  // namespace egress

namespace egress::physics::internal {

class WorldCore;
struct ColliderRecord;

// The pairs of colliders that touch, step by step, and the notifications they give.
// Notifications wait in a queue and are told by Deliver, which listeners may re-enter
// (a listener that switches a collider off queues more; the outer Deliver tells them).
class ContactTracker {
 public:
  // After a step: the pairs Bullet found, compared with those of the step before.
  void Scan(btDispatcher& dispatcher, const WorldCore& core);
  // The collider leaves the world: its pairs end, with an Exit for those that were told.
  void Forget(const ColliderRecord& record);
  void Deliver();
  // The world goes away: nothing more is told.
  void Clear();
  size_t PairCount() const { return current_.size(); }

 private:
  struct Key {
    uint64_t a = 0, b = 0;  // the two colliders' orders, a < b
    auto operator<=>(const Key&) const = default;
  };
  // The records of a pair's colliders stay valid while it is tracked: a collider leaving
  // the world is forgotten first.
  struct Pair {
    Key key;
    ColliderRecord* a = nullptr;
    ColliderRecord* b = nullptr;
    Vector3 velocityA, velocityB;  // their bodies' before the step
    bool trigger = false;
    bool announced = false;              // its Enter was told
    std::vector<ContactPoint> contacts;  // normals towards a
  };
  // Pairs sorted by key.
  using Pairs = std::vector<Pair>;
  enum class Kind { Enter, Stay, Exit };
  // One side of a notification, held alive until it has been told: a listener may destroy
  // an object in the middle, and the other side still hears its Exit.
  struct Held {
    std::shared_ptr<Component> collider;
    std::shared_ptr<GameObject> object;
    std::shared_ptr<Component> body;
    std::shared_ptr<GameObject> bodyObject;
    Vector3 velocity;
    Collider* Get() const;
    Rigidbody* Body() const;
  };
  struct Event {
    Kind kind;
    Key key;
    bool trigger = false;
    Held a, b;
    std::vector<ContactPoint> contacts;  // normals towards a
  };

  static Pair* Find(Pairs& pairs, const Key& key);
  void Collect(btDispatcher& dispatcher, const WorldCore& core);
  // Whether a listener on either side would hear the pair's Stay.
  bool StayHeard(const Pair& pair);
  bool HearsStays(ColliderRecord& r, bool trigger);
  void Queue(Kind kind, const Pair& pair);
  void Tell(const Event& e);
  void TellSide(Kind kind, bool trigger, const Held& self, const Held& other,
                const Collision& collision);

  // Where a pair of this step's was met, to sort by.
  struct Met {
    Key key;
    uint32_t index = 0;
  };

  Pairs current_;
  Pairs found_;   // this step's, kept for its memory
  Pairs merged_;  // found_ in key order, kept for its memory
  std::vector<Met> order_;
  ListenerCache listeners_;
  std::vector<ListenerCache::Listener> telling_;  // the listeners of the side being told
  std::deque<Event> queue_;
  bool delivering_ = false;
};

}  // namespace egress::physics::internal
