/*
 * Turns a trigger contact with a player into damage, passing on the view ID of the owning monster.
 * The owner is looked up once at start, and contacts are ignored without one.
 */
#include "enemies/AiAttackManager.h"

#include "enemies/AICharacterControl.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Log.h"
#include "platform/physics/Collider.h"
#include "player/SyncPlayer.h"

namespace egress::enemies {

void AiAttackManager::Start() {
  owner_ = GetComponentInParent<AICharacterControl>();
}

void AiAttackManager::OnTriggerEnter(physics::Collider& other) {
  if (owner_ == nullptr || !other.gameObject().CompareTag("Player")) return;
  log().Info("attack " + other.gameObject().tag());
  GameObject& root = other.gameObject().root();
  auto* player = root.GetComponentInChildren<player::SyncPlayer>();
  if (player == nullptr) return;
  // The touch also ends a swing in progress, so a weapon volume with the same owner does not hit
  // again for it.
  owner_->isAttacking = false;
  player->TakeDamage(owner_->viewID);
}

EGRESS_REGISTER_COMPONENT(AiAttackManager) {}

}  // namespace egress::enemies
