/*
 * Keeps, for each object asked about, the list of its components that are contact listeners, and
 * rebuilds it when the object's change count has moved.
 */
#include "platform/physics/internal/ListenerCache.h"

#include <algorithm>

#include "platform/engine/GameObject.h"
#include "platform/physics/CollisionListener.h"

namespace egress::physics::internal {

const std::vector<ListenerCache::Listener>& ListenerCache::Of(const GameObject& object) {
  if (entries_.size() >= pruneAt_) ForgetGone();
  auto [it, added] = entries_.try_emplace(&object);
  Entry& entry = it->second;
  // The expiry test matters as much as the count: a new object at a reused address could show the
  // same count as the old one.
  if (!added && !entry.object.expired() && entry.changes == object.componentChanges())
    return entry.listeners;
  entry.object = object.weak_from_this();
  entry.changes = object.componentChanges();
  entry.listeners.clear();
  for (const auto& component : object.Components())
    if (auto* listener = dynamic_cast<CollisionListener*>(component.get()))
      entry.listeners.push_back({component, listener});
  return entry.listeners;
}

// Objects come and go with scenes; their entries go once the map has doubled.
void ListenerCache::ForgetGone() {
  std::erase_if(entries_, [](const auto& e) { return e.second.object.expired(); });
  // With 300 entries left the next clearing waits for 600; with 50 it waits for 256.
  pruneAt_ = std::max<size_t>(256, entries_.size() * 2);
}

}  // namespace egress::physics::internal
