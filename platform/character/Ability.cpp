/*
 * Switches abilities on and off and combines the effects of those active on one object. Start and
 * stop both set the flag, call the ability's own hook and then raise the event, so listeners see
 * the finished change.
 */
#include "platform/character/Ability.h"

#include "platform/character/CharacterEvents.h"
#include "platform/engine/GameObject.h"

namespace egress::character {

bool Ability::StartAbility() {
  if (active_ || !isActiveAndEnabled() || !CanStartAbility()) return false;
  // Set before the hook runs, so a start asked for from inside it is refused instead of recursing.
  active_ = true;
  AbilityStarted();
  Announce();
  return true;
}

bool Ability::StopAbility() {
  if (!active_) return false;
  active_ = false;
  AbilityStopped();
  Announce();
  return true;
}

void Ability::Announce() {
  CharacterEvents::Raise(gameObject(), events::OnAbilityActive, *this, active_);
}

void Ability::OnDisable() {
  StopAbility();
}

float Ability::SpeedMultiplier(const GameObject& object) {
  float multiplier = 1;
  for (const Ability* ability : object.GetComponents<Ability>())
    if (ability->active_) multiplier *= ability->MovementSpeedMultiplier();
  return multiplier;
}

bool Ability::TurningAllowed(const GameObject& object) {
  for (const Ability* ability : object.GetComponents<Ability>())
    if (ability->active_ && !ability->AllowsTurning()) return false;
  return true;
}

Vector3 Ability::RestrictPosition(const GameObject& object, Vector3 position) {
  for (const Ability* ability : object.GetComponents<Ability>())
    if (ability->active_) position = ability->Restrict(position);
  return position;
}

}  // namespace egress::character
