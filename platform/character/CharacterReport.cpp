/*
 * Passes character reports out to an object's relay and applies those that come in. An incoming
 * report is checked in full before any component sees it, then goes to the Respawner or to Health
 * according to its kind; a refusal is logged and returns false.
 */
#include "platform/character/CharacterReport.h"

#include <cmath>
#include <string>

#include "platform/character/Health.h"
#include "platform/character/Respawner.h"
#include "platform/engine/App.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"

namespace egress::character {

namespace {
bool Finite(Vector3 v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
bool Finite(Quaternion q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}
const char* KindName(CharacterReport::Kind kind) {
  switch (kind) {
    case CharacterReport::Kind::Damage:
      return "damage";
    case CharacterReport::Kind::Heal:
      return "heal";
    case CharacterReport::Kind::Death:
      return "death";
    case CharacterReport::Kind::Respawn:
      return "respawn";
  }
  // Reached for a number outside the enum, which the refusal message still has to name.
  return "unknown";
}
}  // namespace

void RelayCharacterReport(GameObject& object, const CharacterReport& report) {
  if (auto* relay = object.GetComponent<CharacterReportRelay>())
    relay->RelayCharacterReport(report);
}

bool ReceiveCharacterReport(GameObject& object, const CharacterReport& report) {
  auto refuse = [&](const std::string& why) {
    object.app().log().Warning("character report (" + std::string(KindName(report.kind)) +
                               ") for '" + object.Path() + "' refused: " + why);
    return false;
  };
  // An enum with a fixed underlying type can hold any value of that type, so the number itself is
  // checked: Respawn is 3, and 4 is refused.
  if (static_cast<int>(report.kind) > static_cast<int>(CharacterReport::Kind::Respawn))
    return refuse("the kind " + std::to_string(static_cast<int>(report.kind)) + " is unknown");
  // All the numbers are checked whatever the kind, so a heal with a NaN position is refused too.
  if (!std::isfinite(report.amount) || !std::isfinite(report.health) || !Finite(report.position) ||
      !Finite(report.force) || !Finite(report.rotation))
    return refuse("a value is not a finite number");
  if (report.kind == CharacterReport::Kind::Respawn) {
    auto* respawner = object.GetComponent<Respawner>();
    if (respawner == nullptr) return refuse("the object has no Respawner");
    respawner->Apply(report);
    return true;
  }
  // Damage, Heal and Death all end here; Health gets the whole report, including its kind.
  auto* health = object.GetComponent<Health>();
  if (health == nullptr) return refuse("the object has no Health");
  health->Apply(report);
  return true;
}

}  // namespace egress::character
