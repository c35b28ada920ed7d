/*
 * Refills the local player's stamina when that player's collider enters the trigger. The collider
 * only decides whether to act; the attribute itself is reached through the game manager's
 * registered character.
 */
#include "world/IncreaseStamina.h"

#include "core/GameManager.h"
#include "platform/character/AttributeManager.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/physics/Collider.h"
#include "platform/room/NetworkView.h"
#include "world/ReferenceHolder.h"

namespace egress::world {

namespace {
constexpr const char* PlayerTag = "Player";
constexpr const char* StaminaName = "Stamina";
}  // namespace

void IncreaseStamina::OnTriggerEnter(physics::Collider& other) {
  if (!other.gameObject().CompareTag(PlayerTag)) return;
  // The view is looked up on the root, as the collider may sit on a child of the player.
  auto* view = other.gameObject().root().GetComponent<room::NetworkView>();
  // Another player's body entering here must not fill the local player's stamina.
  if (view == nullptr || !view->IsMine()) return;
  IncrementStamina();
}

void IncreaseStamina::IncrementStamina() {
  core::GameManager* game = core::GameManager::Instance(app());
  world::ReferenceHolder* registry = game ? game->ReferenceHolder.Get() : nullptr;
  GameObject* character = registry ? registry->character.Get() : nullptr;
  auto* attributes = character ? character->GetComponent<character::AttributeManager>() : nullptr;
  character::Attribute* stamina = attributes ? attributes->GetAttribute(StaminaName) : nullptr;
  // Any missing link in the chain above ends here with nothing changed.
  if (stamina == nullptr) return;
  // The maximum goes first, so that the new value lies within it.
  stamina->SetMaxValue(FullStamina);
  stamina->SetValue(FullStamina);
}

EGRESS_REGISTER_COMPONENT(IncreaseStamina) {}

}  // namespace egress::world
