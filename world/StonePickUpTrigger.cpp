/*
 * Fixes the pile to what it collides with and switches its outline as colliders enter and leave
 * its trigger, leaving both decisions to helper functions.
 */
#include "world/StonePickUpTrigger.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/render/Outline.h"
#include "world/ItemBehaviour.h"

namespace egress::world {

namespace {
constexpr const char* LooseOn = "Teacher_Desk";
}

void StonePickUpTrigger::Awake() {
  highlight = GetComponent<Outline>();
}

void StonePickUpTrigger::OnCollisionEnter(const physics::Collision& collision) {
  // Once stuck, later contacts are ignored; while StickToHit returns false, the next collision
  // tries again.
  if (parented) return;
  parented = StickToHit(gameObject(), collision, false, LooseOn);
}

void StonePickUpTrigger::OnTriggerEnter(physics::Collider& other) {
  OutlineOnEnter(*this, highlight.Get(), other);
}

void StonePickUpTrigger::OnTriggerExit(physics::Collider& other) {
  OutlineOnExit(highlight.Get(), other);
}

EGRESS_REGISTER_COMPONENT(StonePickUpTrigger) {
  fields.Field("parented", &StonePickUpTrigger::parented);
}

}  // namespace egress::world
