/*
 * Feeds what harms a monster into its AICharacterControl. Stones come as trigger contacts and lead
 * to TakeDamage; the health's events come through handlers registered in Start and lead to TakeHit
 * or Die. References already set win over those looked up through the parents, and without a
 * control the harm is dropped.
 */
#include "enemies/EnemyDamage.h"

#include "enemies/AICharacterControl.h"
#include "platform/character/CharacterEvents.h"
#include "platform/character/Health.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "world/ThrowHitManager.h"

namespace egress::enemies {

void EnemyDamage::Start() {
  if (!_control) _control = GetComponentInParent<AICharacterControl>();
  if (!_health) _health = GetComponentInParent<character::Health>();
  if (character::Health* health = _health.Get()) {
    // The events belong to the object that carries the health, which need not be this one;
    // OnDestroy has to name the same object and the tokens kept here.
    GameObject& body = health->gameObject();
    damageToken_ = character::CharacterEvents::Register(
        body, character::events::OnDamage,
        [this](float amount, Vector3 p, Vector3 f, GameObject* a) { OnDamage(amount, p, f, a); });
    deathToken_ = character::CharacterEvents::Register(
        body, character::events::OnDeath,
        [this](Vector3 p, Vector3 f, GameObject* a) { OnDeath(p, f, a); });
  }
}

// The handlers capture this component, so they must be gone before it is: a later report would
// call into a destroyed object.
void EnemyDamage::OnDestroy() {
  if (character::Health* health = _health.Get()) {
    character::CharacterEvents::Unregister(health->gameObject(), character::events::OnDamage,
                                           damageToken_);
    character::CharacterEvents::Unregister(health->gameObject(), character::events::OnDeath,
                                           deathToken_);
  }
}

void EnemyDamage::OnTriggerEnter(physics::Collider& other) {
  if (!other.gameObject().CompareTag("Stone")) return;
  physics::Rigidbody* body = other.attachedRigidbody();
  if (body == nullptr || body->isKinematic) return;
  // The stone is told it struck the monster's own object, or this volume when no control is known.
  // A tagged moving body without a ThrowHitManager still hurts.
  if (auto* stone = other.GetComponentInParent<world::ThrowHitManager>()) {
    AICharacterControl* control = _control.Get();
    stone->Struck(control ? control->gameObject() : gameObject());
  }
  TakeDamage();
}

void EnemyDamage::TakeDamage() {
  if (AICharacterControl* control = _control.Get()) control->TakeDamage();
}

void EnemyDamage::HitDamage() {
  if (AICharacterControl* control = _control.Get()) control->TakeHit();
}

// The reported amount is not used: a report of 1 and one of 50 both count as one hit.
void EnemyDamage::OnDamage(float, Vector3, Vector3, GameObject*) {
  HitDamage();
}

void EnemyDamage::OnDeath(Vector3, Vector3, GameObject*) {
  AICharacterControl* control = _control.Get();
  // Only the master heals, by 120 unless set otherwise, and does so before Die; Die itself runs on
  // each copy that hears the report.
  if (control && control->IsMaster()) Heal();
  if (control) control->Die();
}

void EnemyDamage::Heal() {
  if (character::Health* health = _health.Get()) health->Heal(HealthAmt);
}

EGRESS_REGISTER_COMPONENT(EnemyDamage) {
  fields.Field("_control", &EnemyDamage::_control)
      .Field("_health", &EnemyDamage::_health)
      .Field("HealthAmt", &EnemyDamage::HealthAmt, 0, 100000);
}

}  // namespace egress::enemies
