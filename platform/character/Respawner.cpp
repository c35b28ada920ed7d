/*
 * Frees the character, moves it if asked, then applies a respawn report to this copy and relays
 * the same report. Apply() restores health and raises the notification but moves nothing: the new
 * place goes to the other copies through NetworkedTransform::Teleport() in Move().
 */
#include "platform/character/Respawner.h"

#include "platform/character/CharacterEvents.h"
#include "platform/character/Health.h"
#include "platform/character/NetworkedTransform.h"
#include "platform/character/Placement.h"
#include "platform/character/PositionRestriction.h"
#include "platform/engine/ComponentRegistry.h"

namespace egress::character {

void Respawner::Respawn(Vector3 position, Quaternion rotation, bool moveCharacter) {
  // Held in place (a trap's pin), the character would be pulled back from the spawn point.
  PositionRestriction::EndAll(gameObject());
  if (moveCharacter) Move(position, rotation);
  CharacterReport report;
  report.kind = CharacterReport::Kind::Respawn;
  report.position = position;
  report.rotation = rotation;
  if (auto* health = GetComponent<Health>()) report.health = health->maxHealth;
  Apply(report);
  RelayCharacterReport(gameObject(), report);
}

void Respawner::Move(Vector3 position, Quaternion rotation) {
  transform().set_rotation(rotation);
  PlaceCharacter(gameObject(), position);
  if (auto* networked = GetComponent<NetworkedTransform>()) networked->Teleport(position, rotation);
}

void Respawner::Apply(const CharacterReport& report) {
  // Repeated here because a report from another copy reaches Apply() without passing through
  // Respawn(), and this copy may hold an active restriction too.
  PositionRestriction::EndAll(gameObject());
  if (auto* health = GetComponent<Health>()) health->Restore();
  CharacterEvents::Raise(gameObject(), events::OnRespawn, report.position, report.rotation);
}

EGRESS_REGISTER_COMPONENT(Respawner) {}

}  // namespace egress::character
