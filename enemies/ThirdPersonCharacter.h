#pragma once

#include "platform/engine/Component.h"
#include "platform/math/Vector3.h"

namespace egress {
class Animator;
}

namespace egress::enemies {

// A monster's body: turns it toward where it walks and feeds its animator the locomotion
// values and the attack, hurt, death, revive and hit animations.
class ThirdPersonCharacter : public Component {
 public:
  float m_MovingTurnSpeed = 360;      // degrees/s per radian of turn, at full forward speed
  float m_StationaryTurnSpeed = 180;  // the same standing
  float m_GroundCheckDistance = 0.1f;
  bool m_IsGrounded = false;
  float m_TurnAmount = 0;  // radians toward the movement
  float m_ForwardAmount = 0;
  Vector3 m_GroundNormal = Vector3::Up();
  bool isHit = false;  // a hit animation runs
  bool enableAnimations = true;

  // Called every frame on the master with the wanted velocity; crouch and jump do nothing.
  void Move(Vector3 move, bool crouch = false, bool jump = false);
  void AttackAnimation();
  void HurtAnimation();
  void DeathAnimation();
  void ReviveAnimation();
  // Shown once until ResetHitDamage (the hit clip's end).
  void HitAnimation();
  void ResetHitDamage() { isHit = false; }
  void ThrowAnimation();
  void Reset();

 protected:
  void Awake() override;

 private:
  void ResetAllAnimatorTriggers();
  void CheckGroundStatus();

  Animator* m_Animator = nullptr;
};

}  // namespace egress::enemies
