/*
 * Lends one pooled item to this place while a scanner zone overlaps it. Both trigger handlers
 * share `spawned`: entry refuses while it is set, exit returns the item and empties it. Start
 * makes an overlap that already exists count as an entry.
 */
#include "world/JunkSpawner.h"

#include "platform/engine/App.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/physics/Collider.h"
#include "platform/pool/ObjectPool.h"
#include "world/PickUpItem.h"

namespace egress::world {

// Off and on again: a player already standing in it is reported as entering.
void JunkSpawner::Start() {
  if (auto* collider = GetComponent<physics::Collider>()) {
    collider->set_enabled(false);
    collider->set_enabled(true);
  }
}

void JunkSpawner::OnTriggerEnter(physics::Collider& other) {
  if (!other.gameObject().CompareTag(ScannerTag) || spawned || spawnObj.empty()) return;
  const Transform& zone = other.transform();
  // Only the distance along the zone's up counts: 10 m sideways and 2 m up gives 2 and passes, 4 m
  // up does not.
  float height = Vector3::Dot(transform().position() - zone.position(), zone.up());
  if (height > OtherFloor || height < -OtherFloor) return;
  auto& pool = app().Service<ObjectPool>();
  GameObject* item = pool.Spawn(spawnObj, transform().position(), pool.TemplateRotation(spawnObj),
                                transform().parent());
  // `spawned` stays empty here, so the next entry tries again.
  if (item == nullptr) return;
  spawned = item;
  if (auto* junk = item->GetComponent<PickUpItem>()) junk->junkSpawner = &gameObject();
}

void JunkSpawner::OnTriggerExit(physics::Collider& other) {
  if (!other.gameObject().CompareTag(ScannerTag) || !spawned) return;
  app().Service<ObjectPool>().Despawn(spawned.Get());
  spawned = nullptr;
}

EGRESS_REGISTER_COMPONENT(JunkSpawner) {
  fields.Field("spawnObj", &JunkSpawner::spawnObj).Field("spawned", &JunkSpawner::spawned);
}

}  // namespace egress::world
