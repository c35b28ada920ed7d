/*
 * Lands a monster's swing on a player. Enter and stay contacts run the same check, which needs the
 * owner's isAttacking flag up.
 */
#include "enemies/AiBatManager.h"

#include "enemies/AICharacterControl.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/physics/Collider.h"
#include "player/SyncPlayer.h"

namespace egress::enemies {

void AiBatManager::Start() {
  owner_ = GetComponentInParent<AICharacterControl>();
}

void AiBatManager::Touch(physics::Collider& other) {
  if (owner_ == nullptr || !other.gameObject().CompareTag("Player") || !owner_->isAttacking) return;
  auto* player = other.gameObject().GetComponentInParent<player::SyncPlayer>();
  // A tagged object with no player above it leaves the swing live for a later contact.
  if (player == nullptr) return;
  owner_->isAttacking = false;  // one swing hits once
  player->TakeDamage(owner_->viewID);
}

EGRESS_REGISTER_COMPONENT(AiBatManager) {}

}  // namespace egress::enemies
