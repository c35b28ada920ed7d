#pragma once

#include "platform/engine/Component.h"
#include "platform/math/Vector3.h"

namespace egress::character {

// Something a character does for a while on top of walking: sprinting, being held in
// place. An ability is started and stopped (by the game, or through the locomotion) and
// raises "OnAbilityActive" on its object each time, with itself and whether it is now
// active. Disabling an active ability stops it. While active it may change how the
// character moves: the locomotion asks every active ability of the object.
class Ability : public Component {
 public:
  bool IsActive() const { return active_; }
  // False when it cannot start now (disabled, already active, or the ability's own rule).
  bool StartAbility();
  // False when it was not active.
  bool StopAbility();

  // What the active abilities of an object make of its movement.
  static float SpeedMultiplier(const GameObject& object);
  static bool TurningAllowed(const GameObject& object);
  static Vector3 RestrictPosition(const GameObject& object, Vector3 position);

 protected:
  virtual bool CanStartAbility() const { return true; }
  virtual void AbilityStarted() {}
  virtual void AbilityStopped() {}
  // The effects while active.
  virtual float MovementSpeedMultiplier() const { return 1; }
  virtual bool AllowsTurning() const { return true; }
  virtual Vector3 Restrict(Vector3 position) const { return position; }

  // An override must call this one.
  void OnDisable() override;

 private:
  void Announce();
  bool active_ = false;
};

}  // namespace egress::character
