/*
 * Relays the trigger callbacks of a child object to the collision listeners of its parent; both
 * callbacks go through Tell, which picks the receivers, and without a parent nothing happens.
 */
#include "world/DoorTrigger.h"

#include "platform/engine/ComponentRegistry.h"

namespace egress::world {

template <class F>
void DoorTrigger::Tell(F&& f) {
  GameObject* parent = gameObject().parent();
  if (!parent) return;
  for (auto* listener : parent->GetComponents<physics::CollisionListener>())
    if (auto* c = dynamic_cast<Component*>(listener); c && c->isActiveAndEnabled()) f(*listener);
}

void DoorTrigger::OnTriggerEnter(physics::Collider& other) {
  Tell([&](physics::CollisionListener& l) { l.OnTriggerEnter(other); });
}

void DoorTrigger::OnTriggerExit(physics::Collider& other) {
  Tell([&](physics::CollisionListener& l) { l.OnTriggerExit(other); });
}

EGRESS_REGISTER_COMPONENT(DoorTrigger) {}

}  // namespace egress::world
