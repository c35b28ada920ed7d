/*
 * Takes a monster out of play once it is no longer wanted. The destroyAI flag is the shared state:
 * a start timer and two remote calls change it on the peers' copies, and a ticker driven from
 * Update polls it. Only the master acts on it, and deletes the monster through the room.
 */
#include "enemies/DestroyAI.h"

#include "enemies/AICharacterControl.h"
#include "enemies/AiInstantiater.h"
#include "platform/engine/App.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/room/NetworkView.h"
#include "platform/room/RoomService.h"

namespace egress::enemies {

void DestroyAI::Awake() {
  // Made in Awake because Update uses the ticker without a null check.
  ticker_ = std::make_unique<core::FixedStepTicker>(TickSeconds, [this](float) { RemovalTick(); });
  if (auto* view = GetComponent<room::NetworkView>()) {
    // The handlers only flip the flag, so a peer that heard them and later becomes master already
    // knows whether removal is pending.
    view->AcceptFromController(*this, "RPC_DestroyAI",
                               [this](const room::RpcContext&) { destroyAI = true; });
    view->AcceptFromController(*this, "RPC_StopDestroyAI",
                               [this](const room::RpcContext&) { destroyAI = false; });
  }
}

void DestroyAI::Start() {
  control_ = GetComponent<AICharacterControl>();
  // A stop call does not cancel this timer: a stop at 10 s clears the flag, and it goes up again
  // at 15 s.
  Invoke([this] { destroyAI = true; }, PendingAfterSeconds, "PendingRemoval");
}

void DestroyAI::Update() {
  ticker_->Advance(static_cast<float>(app().Time().deltaTime));
}

void DestroyAI::StartDestroyAI() {
  if (!room::RoomService::Of(app()).IsMasterClient()) return;
  // This way skips both the flag and the sight check: the monster goes at once, seen or not.
  if (destroyAfterStopFollow) {
    Remove();
    return;
  }
  if (auto* view = GetComponent<room::NetworkView>())
    view->Rpc("RPC_DestroyAI", room::RpcTarget::ToAll);
}

void DestroyAI::StopDestroyAI() {
  if (!room::RoomService::Of(app()).IsMasterClient()) return;
  if (auto* view = GetComponent<room::NetworkView>())
    view->Rpc("RPC_StopDestroyAI", room::RpcTarget::ToAll);
}

void DestroyAI::RemovalTick() {
  // The flag stays up during a chase, so removal is only held off until Follows drops. The null
  // check also covers AnyPlayerSees, which uses control_ unchecked.
  if (!destroyAI || control_ == nullptr || control_->Follows) return;
  if (!room::RoomService::Of(app()).IsMasterClient()) return;
  if (!AnyPlayerSees()) Remove();
}

// Sight is taken as mutual: a player the monster's eyes can reach is assumed to see it. One clear
// line to any collider on the player mask is enough to keep the monster.
bool DestroyAI::AnyPlayerSees() const {
  const auto colliders = app().Service<physics::PhysicsWorld>().OverlapSphere(
      transform().position(), searchDistance, control_->PlayerMask, physics::QueryTriggers::Ignore);
  for (physics::Collider* c : colliders) {
    Vector3 d = AICharacterControl::AimPoint(*c) - control_->EyePosition();
    if (d.Magnitude() <= 0.00001f) continue;
    if (control_->SeesPlayerAlong(d.Normalized(), searchDistance)) return true;
  }
  return false;
}

// The spawner hears first and its new time leaves before the monster's removal does.
void DestroyAI::Remove() {
  if (auto* spawner = app().FindObjectOfType<AiInstantiater>()) spawner->OnAIDestroy();
  room::RoomService::Of(app()).Destroy(gameObject());
}

EGRESS_REGISTER_COMPONENT(DestroyAI) {
  fields.Field("searchDistance", &DestroyAI::searchDistance, 0, 100000)
      .Field("destroyAfterStopFollow", &DestroyAI::destroyAfterStopFollow);
}

}  // namespace egress::enemies
