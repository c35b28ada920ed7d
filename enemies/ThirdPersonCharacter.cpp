/*
 * Turns a wanted velocity into a yaw of the body and into animator values; it rotates the body but
 * leaves its position alone. Move does this on each call, using the ground that CheckGroundStatus
 * has just probed, while the animation methods set triggers and flags on the animator that Awake
 * looked up. Hurt, death, revive and hit are dropped when enableAnimations is off; attack, throw
 * and Reset are not. Apart from a throw, each new trigger first clears the others, so that a
 * request still waiting does not play after it.
 */
#include "enemies/ThirdPersonCharacter.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/anim/Animator.h"
#include "platform/engine/App.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Log.h"
#include "platform/physics/PhysicsWorld.h"

namespace egress::enemies {
namespace {

// The animator's parameters, hashed once.
const int kForward = Animator::StringToHash("Forward");
const int kTurn = Animator::StringToHash("Turn");
const int kOnGround = Animator::StringToHash("OnGround");
const int kDeath = Animator::StringToHash("Death");
const int kRevive = Animator::StringToHash("Revive");
const int kAttack = Animator::StringToHash("Attack");
const int kHurt = Animator::StringToHash("Hurt");
const int kThrow = Animator::StringToHash("Throw");
const int kTimeout = Animator::StringToHash("Timeout");
const int kHitDamage = Animator::StringToHash("Hit Damage");

// Damping time for SetFloat, so that the values ease toward their targets instead of jumping.
constexpr float kDamp = 0.1f;

}  // namespace

void ThirdPersonCharacter::Awake() {
  m_Animator = GetComponentInChildren<Animator>();
  if (m_Animator == nullptr) log().Warning("'" + gameObject().name() + "' has no animator");
}

void ThirdPersonCharacter::Move(Vector3 move, bool, bool) {
  const float dt = static_cast<float>(app().Time().deltaTime);
  // With animations off the body neither turns nor probes the ground, and the speed goes out
  // uncapped: a velocity of length 3 is sent as 3, where the path below would shorten it to 1.
  if (!enableAnimations) {
    if (m_Animator) m_Animator->SetFloat(kForward, move.Magnitude(), kDamp, dt);
    return;
  }
  if (move.Magnitude() > 1) move = move.Normalized();
  // In the body's own space z is ahead and x is to the side, so the angle taken below is relative
  // to where the body faces.
  move = transform().InverseTransformDirection(move);
  CheckGroundStatus();
  // Removes the part of the move that lies along the ground normal. CheckGroundStatus has to run
  // first, since it refreshes that normal; one of almost no length is skipped because it has no
  // direction to normalize.
  if (m_GroundNormal.SqrMagnitude() >= std::numeric_limits<float>::epsilon()) {
    const Vector3 n = m_GroundNormal.Normalized();
    move = move - n * Vector3::Dot(move, n);
  }
  // Straight ahead gives 0 and straight to the right about 1.57. A zero move also gives 0, so a
  // standing monster does not turn.
  m_TurnAmount = std::atan2(move.x, move.z);
  m_ForwardAmount = move.z;
  // Blends the two speeds by the forward amount: with 180 and 360, a forward amount of 0.5 gives
  // 270. The clamp makes walking backward count as standing.
  const float turnSpeed = m_StationaryTurnSpeed + (m_MovingTurnSpeed - m_StationaryTurnSpeed) *
                                                      std::clamp(m_ForwardAmount, 0.0f, 1.0f);
  transform().Rotate(Vector3(0, m_TurnAmount * turnSpeed * dt, 0));
  if (m_Animator == nullptr) return;
  m_Animator->SetFloat(kForward, m_ForwardAmount, kDamp, dt);
  m_Animator->SetFloat(kTurn, m_TurnAmount, kDamp, dt);
  m_Animator->SetBool(kOnGround, m_IsGrounded);
}

// A ray straight down from just above the feet; the clips' own motion stays off either way.
void ThirdPersonCharacter::CheckGroundStatus() {
  // The lift counts against m_GroundCheckDistance: a distance of 0.3 reaches 0.2 below the origin.
  const Vector3 from = transform().position() + Vector3::Up() * 0.1f;
  auto hit =
      app().Service<physics::PhysicsWorld>().Raycast(from, Vector3::Down(), m_GroundCheckDistance);
  m_IsGrounded = hit.has_value();
  // Without a hit the normal is straight up, so Move then drops just the vertical part.
  m_GroundNormal = hit ? hit->normal : Vector3::Up();
  if (m_Animator) m_Animator->applyRootMotion = false;
}

void ThirdPersonCharacter::ResetAllAnimatorTriggers() {
  if (m_Animator) m_Animator->ResetAllTriggers();
}

void ThirdPersonCharacter::AttackAnimation() {
  ResetAllAnimatorTriggers();
  if (m_Animator) m_Animator->SetTrigger(kAttack);
}

void ThirdPersonCharacter::HurtAnimation() {
  if (!enableAnimations || !m_Animator) return;
  ResetAllAnimatorTriggers();
  m_Animator->SetTrigger(kHurt);
}

void ThirdPersonCharacter::DeathAnimation() {
  if (!enableAnimations || !m_Animator) return;
  // Death and Revive are flags that stay set, so the opposite one is cleared before the new one is
  // raised.
  m_Animator->SetBool(kRevive, false);
  m_Animator->SetBool(kDeath, true);
}

void ThirdPersonCharacter::ReviveAnimation() {
  if (!enableAnimations || !m_Animator) return;
  m_Animator->SetBool(kDeath, false);
  m_Animator->SetBool(kRevive, true);
}

void ThirdPersonCharacter::HitAnimation() {
  // With animations off isHit is not raised either, so no clip end is needed to lower it.
  if (!enableAnimations || isHit) return;
  ResetAllAnimatorTriggers();
  if (m_Animator) m_Animator->SetTrigger(kHitDamage);
  isHit = true;
}

void ThirdPersonCharacter::ThrowAnimation() {
  if (m_Animator) m_Animator->SetTrigger(kThrow);
}

void ThirdPersonCharacter::Reset() {
  ResetAllAnimatorTriggers();
  if (!m_Animator) return;
  m_Animator->SetTrigger(kTimeout);
  m_Animator->SetBool(kRevive, false);
  m_Animator->SetBool(kDeath, false);
}

EGRESS_REGISTER_COMPONENT(ThirdPersonCharacter) {
  fields.Field("m_MovingTurnSpeed", &ThirdPersonCharacter::m_MovingTurnSpeed, 0, 10000)
      .Field("m_StationaryTurnSpeed", &ThirdPersonCharacter::m_StationaryTurnSpeed, 0, 10000)
      .Field("m_GroundCheckDistance", &ThirdPersonCharacter::m_GroundCheckDistance, 0, 10)
      .Field("enableAnimations", &ThirdPersonCharacter::enableAnimations);
}

}  // namespace egress::enemies
