#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace egress {
class Component;
class GameObject;
}  // namespace egress

namespace egress::physics {
class CollisionListener;
}

namespace egress::physics::internal {

// Which components of an object listen for contacts. A big trigger overlapping the level's
// walls is told about each of them every step; the answer is looked up again only when the
// object's components change, not cast component by component for every notification.
class ListenerCache {
 public:
  struct Listener {
    std::weak_ptr<Component> component;
    CollisionListener* listener = nullptr;
  };
  // The object's listening components, in their order on it, enabled or not.
  const std::vector<Listener>& Of(const GameObject& object);
  void Clear() { entries_.clear(); }

 private:
  struct Entry {
    std::weak_ptr<const GameObject> object;  // expired: the address now holds another
    uint64_t changes = 0;
    std::vector<Listener> listeners;
  };
  void ForgetGone();

  std::unordered_map<const GameObject*, Entry> entries_;
  size_t pruneAt_ = 256;
};

}  // namespace egress::physics::internal
