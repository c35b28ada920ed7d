/*
 * Launches a stone with a single impulse and schedules its removal. Start sets the lifetime limit,
 * while the trigger and collision callbacks ask RemoveIn for a delay counted from the hit.
 */
#include "world/ThrowHitManager.h"

#include "platform/engine/App.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

namespace egress::world {

GameObject* ThrowHitManager::Launch(App& app, const std::string& stoneTemplate, Vector3 position,
                                    Quaternion rotation, Vector3 target, float force) {
  GameObject* stone = app.Instantiate(stoneTemplate, position, rotation);
  if (stone == nullptr) return nullptr;
  auto* body = stone->GetComponent<physics::Rigidbody>();
  if (body == nullptr) {
    app.log().Warning("the stone '" + stoneTemplate + "' has no Rigidbody: it cannot fly");
    return stone;
  }
  // Distance does not change the push: with force 5, targets 10 m and 20 m straight ahead both
  // give an impulse of length 5.
  body->AddForce((target - position).Normalized() * force, physics::ForceMode::Impulse);
  return stone;
}

void ThrowHitManager::Start() {
  // Bypasses RemoveIn so that `leaving_` stays false and a hit can still set its own delay.
  app().Destroy(&gameObject(), LifeSeconds);
}

void ThrowHitManager::OnTriggerEnter(physics::Collider& other) {
  const GameObject& hit = other.gameObject();
  if (hit.CompareTag("Enemy") || hit.CompareTag("EnemyAI")) RemoveIn(AfterEnemySeconds);
}

void ThrowHitManager::OnCollisionEnter(const physics::Collision& collision) {
  GameObject* hit = collision.gameObject();
  if (hit == nullptr || !hit->CompareTag(SurfaceTag)) return;
  log().Info("stone hit " + hit->name());
  RemoveIn(AfterSurfaceSeconds);
}

// The first reason to go decides; a later one would only shorten or lengthen the flight.
void ThrowHitManager::RemoveIn(double seconds) {
  // A stone that enters an enemy at 1.0 s is due at 1.2 s; a wall struck at 1.1 s does not move
  // that to 1.4 s.
  if (leaving_) return;
  leaving_ = true;
  app().Destroy(&gameObject(), seconds);
}

EGRESS_REGISTER_COMPONENT(ThrowHitManager) {}

}  // namespace egress::world
