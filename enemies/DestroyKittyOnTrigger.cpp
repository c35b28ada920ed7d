/*
 * Passes a player's contact on to the DestroyAI found through the volume's parents. Only the
 * master's copy acts; contacts with other tags, or on other peers, do nothing.
 */
#include "enemies/DestroyKittyOnTrigger.h"

#include "enemies/DestroyAI.h"
#include "platform/engine/App.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/physics/Collider.h"
#include "platform/room/RoomService.h"

namespace egress::enemies {

void DestroyKittyOnTrigger::OnTriggerEnter(physics::Collider& other) {
  if (!other.gameObject().CompareTag(PlayerTag)) return;
  if (!room::RoomService::Of(app()).IsMasterClient()) return;
  if (auto* removal = GetComponentInParent<DestroyAI>()) removal->StartDestroyAI();
}

EGRESS_REGISTER_COMPONENT(DestroyKittyOnTrigger) {}

}  // namespace egress::enemies
