#pragma once

#include <string_view>

#include "platform/engine/Component.h"

namespace egress {
class Outline;
}
namespace egress::physics {
class Collider;
struct Collision;
}  // namespace egress::physics

namespace egress::world {

// What items and stone piles share: they stick to what they land on, and light up while a
// player walks up to them.

// Makes `item` a child of what it hit and stops its body, so that an item lying in a
// drawer moves with the drawer; with `becomeTrigger` its colliders stop being solid too.
// It never sticks to a player or a monster (a stone thrown at one falls off it), nor to
// an object named `refusedName`. True when it stuck.
bool StickToHit(GameObject& item, const physics::Collision& hit, bool becomeTrigger,
                std::string_view refusedName = {});

// A player's outliner zone came near: the highlight goes on, and off again 5 s after this
// entry (each entry starts its own timer).
void OutlineOnEnter(Component& owner, Outline* highlight, const physics::Collider& other);
// The zone went away: the highlight goes off at once.
void OutlineOnExit(Outline* highlight, const physics::Collider& other);

}  // namespace egress::world
