/*
 * Turns damage, healing and death into CharacterReport values that carry the resulting health.
 * Damage, Heal and ImmediateDeath build a report and pass it to Report, which applies it here and
 * then relays it. Apply sets the state and raises the event, but relays nothing itself, so a
 * report arriving from another copy can go straight to it without being sent on again.
 */
#include "platform/character/Health.h"

#include <cmath>

#include "platform/character/CharacterEvents.h"
#include "platform/character/PositionRestriction.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/math/Mathf.h"

namespace egress::character {

namespace {
bool Usable(float amount) {
  // NaN and infinity are refused too, so value_ cannot become NaN through arithmetic on the
  // amount.
  return std::isfinite(amount) && amount > 0;
}
CharacterReport Make(CharacterReport::Kind kind, float amount, float health, Vector3 position = {},
                     Vector3 force = {}, GameObject* attacker = nullptr) {
  CharacterReport report;
  report.kind = kind;
  report.amount = amount;
  report.health = health;
  report.position = position;
  report.force = force;
  report.attacker = attacker;
  return report;
}
}  // namespace

void Health::Awake() {
  value_ = maxHealth;
  alive_ = true;
}

void Health::Damage(float amount, Vector3 position, Vector3 force, GameObject* attacker) {
  if (!alive_ || !Usable(amount)) return;
  // The report keeps the full amount but floors the health: 50 damage at health 30 reports amount
  // 50 and health 0.
  Report(Make(CharacterReport::Kind::Damage, amount, std::max(0.0f, value_ - amount), position,
              force, attacker));
  // A handler of the damage may already have killed the character.
  if (value_ <= 0 && alive_) ImmediateDeath(position, force, attacker);
}

void Health::Heal(float amount) {
  if (!Usable(amount)) return;
  Report(Make(CharacterReport::Kind::Heal, amount, std::min(maxHealth, value_ + amount)));
}

void Health::ImmediateDeath(Vector3 position, Vector3 force, GameObject* attacker) {
  if (!alive_) return;
  Report(Make(CharacterReport::Kind::Death, 0, 0, position, force, attacker));
}

void Health::Restore() {
  value_ = maxHealth;
  alive_ = true;
}

void Health::Report(CharacterReport report) {
  Apply(report);
  RelayCharacterReport(gameObject(), report);
}

void Health::Apply(const CharacterReport& report) {
  value_ = mathf::Clamp(report.health, 0, maxHealth);
  GameObject* attacker = report.attacker.Get();
  switch (report.kind) {
    case CharacterReport::Kind::Damage:
      CharacterEvents::Raise(gameObject(), events::OnDamage, report.amount, report.position,
                             report.force, attacker);
      break;
    case CharacterReport::Kind::Heal:
      // alive_ changes before OnHeal is raised, so handlers already see a revived character.
      if (value_ > 0) alive_ = true;
      CharacterEvents::Raise(gameObject(), events::OnHeal, report.amount);
      break;
    case CharacterReport::Kind::Death:
      // State is settled before OnDeath is raised, so a handler that calls Damage or
      // ImmediateDeath returns early instead of causing a second death.
      value_ = 0;
      alive_ = false;
      PositionRestriction::EndAll(gameObject());
      CharacterEvents::Raise(gameObject(), events::OnDeath, report.position, report.force,
                             attacker);
      break;
    case CharacterReport::Kind::Respawn:
      Restore();
      break;
  }
}

EGRESS_REGISTER_COMPONENT(Health) {
  fields.Field("maxHealth", &Health::maxHealth, 0.001, 1e9);
}

}  // namespace egress::character
