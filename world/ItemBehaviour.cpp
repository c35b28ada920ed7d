/*
 * Attaches a landed item to what it hit, and lights an outline for a limited time. StickToHit
 * makes its refusals before it touches the item, so a refused hit changes nothing. An exit puts
 * the light out but leaves the timer that the entry started running.
 */
#include "world/ItemBehaviour.h"

#include "platform/engine/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Outline.h"

namespace egress::world {

namespace {

constexpr double OutlineSeconds = 5.0;
constexpr const char* OutlinerTag = "Outliner";
// Bodies nothing sticks to: a player's avatar and a monster.
constexpr const char* SlipperyTags[] = {"Player", "EnemyAI"};

// Climbs the parents, so a tag on an avatar's root also covers a collider far below it; null gives
// false.
bool IsSlippery(const GameObject* object) {
  for (; object != nullptr; object = object->parent()) {
    for (const char* tag : SlipperyTags)
      if (object->CompareTag(tag)) return true;
  }
  return false;
}

Routine OutlineFor(Ref<Outline> highlight, double seconds) {
  co_await WaitSeconds(seconds);
  // The outline may be gone after the wait, hence the Ref and this test.
  if (highlight) highlight->SetHighlighted(false);
}

}  // namespace

bool StickToHit(GameObject& item, const physics::Collision& hit, bool becomeTrigger,
                std::string_view refusedName) {
  GameObject* other = hit.gameObject();
  if (other == nullptr || IsSlippery(other)) return false;
  // The body may sit on another object than the collider, so its parents are tested too.
  if (hit.rigidbody != nullptr && IsSlippery(&hit.rigidbody->gameObject())) return false;
  if (!refusedName.empty() && other->name() == refusedName) return false;
  if (becomeTrigger) {
    for (auto* collider : item.GetComponents<physics::Collider>())
      collider->set_isTrigger(true);
  }
  // A body left dynamic would go on falling through what it now lies in.
  if (auto* body = item.GetComponent<physics::Rigidbody>()) body->isKinematic = true;
  item.transform().SetParent(&other->transform(), true);
  return true;
}

void OutlineOnEnter(Component& owner, Outline* highlight, const physics::Collider& other) {
  if (highlight == nullptr || !other.gameObject().CompareTag(OutlinerTag)) return;
  highlight->SetHighlighted(true);
  // With entries at 0 s and 3 s and an exit between, the first timer puts the light out at 5 s.
  owner.StartRoutine(OutlineFor(Ref<Outline>(highlight), OutlineSeconds));
}

void OutlineOnExit(Outline* highlight, const physics::Collider& other) {
  if (highlight != nullptr && other.gameObject().CompareTag(OutlinerTag))
    highlight->SetHighlighted(false);
}

}  // namespace egress::world
