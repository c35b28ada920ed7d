/*
 * Carries a stone throw from the key press to the flying stone on each device in the room.
 * IniThrow checks the conditions on the thrower's device and sends the target; ReceiveThrow checks
 * the message on arrival and hands it to RPC_Throw, which starts the animation, the sound and the
 * routine ThrowEnabler, and that calls ThrowEvent for the launch. canThrow bars a new throw until
 * the routine ends, and aimPos keeps the target until the release.
 */
#include "player/StoneThrower.h"

#include <cmath>

#include "core/GameManager.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioSystem.h"
#include "platform/engine/App.h"
#include "platform/room/NetworkView.h"
#include "world/ReferenceHolder.h"
#include "world/ThrowHitManager.h"

namespace egress::player {

room::NetworkView* StoneThrower::View() const {
  return GetComponent<room::NetworkView>();
}

// A thrower without a network view counts as this device's own.
bool StoneThrower::IsMine() const {
  room::NetworkView* view = View();
  return view == nullptr || view->IsMine();
}

void StoneThrower::Awake() {
  if (!animator) animator = GetComponent<Animator>();
  room::NetworkView* view = View();
  if (view == nullptr) {
    log().Error("a stone thrower needs a NetworkView on '" + gameObject().Path() + "'");
    return;
  }
  view->Accept(*this, "RPC_Throw", [this](const room::RpcContext& call) { ReceiveThrow(call); });
}

void StoneThrower::IniThrow() {
  auto* gm = core::GameManager::Instance(app());
  // The stone is only looked for here and is taken off in RPC_Throw, so a throw that goes no
  // further costs nothing.
  if (!IsMine() || !canThrow || gm == nullptr || gm->junkNo <= 0) return;
  world::ReferenceHolder* registry = gm->ReferenceHolder.Get();
  if (registry == nullptr || !registry->aimTransform) {
    log().Warning("no aim point in the level: no throw");
    return;
  }
  // The call runs here at once, so a second press finds canThrow false.
  if (room::NetworkView* view = View())
    view->Rpc("RPC_Throw", room::RpcTarget::ToAll,
              {room::Value(registry->aimTransform->transform().position())});
}

// Only the thrower's own device throws its stones; a point that is no point, or lies far
// beyond any aim, and throws faster than a hand can make them are refused.
void StoneThrower::ReceiveThrow(const room::RpcContext& call) {
  room::NetworkView* view = View();
  std::string from = "RPC_Throw from actor " + std::to_string(call.Sender());
  if (view == nullptr || call.Sender() != view->OwnerActorNumber()) {
    log().Warning(from + ", who does not own '" + gameObject().name() + "', refused");
    return;
  }
  const auto& args = call.Args();
  // The finite test also guards the distance test below, where a NaN would compare false and pass.
  if (args.size() != 1 || args[0].Type() != room::ValueType::Vector3 ||
      !args[0].AsVector3().IsFinite()) {
    log().Warning(from + " without one finite target point, refused");
    return;
  }
  Vector3 target = args[0].AsVector3();
  if (Vector3::Distance(target, transform().position()) > TargetReach) {
    log().Warning(from + ": the target lies beyond " + std::to_string(int(TargetReach)) +
                  " m, refused");
    return;
  }
  double now = app().Time().time;
  // The owner is exempt because canThrow already spaces its throws. Refused throws do not move
  // lastThrow_: after a peer's throw at 10.0 s, one at 10.4 s is refused and one at 10.6 s passes.
  // The initial minus infinity lets the first one through.
  if (!IsMine() && now - lastThrow_ < PeerThrowSpacing) {
    log().Warning(from + ": a second throw within " + std::to_string(PeerThrowSpacing) +
                  " s, refused");
    return;
  }
  lastThrow_ = now;
  RPC_Throw(target);
}

void StoneThrower::RPC_Throw(Vector3 target) {
  aimPos = target;
  if (animator) animator->SetTrigger(ThrowTrigger);
  if (IsMine())
    if (auto* gm = core::GameManager::Instance(app())) gm->junkNo -= 1;
  // A peer's next throw may be accepted while the last routine is still recovering; stopping it
  // keeps an old routine from setting canThrow in the middle of the new throw.
  StopRoutine(enabler_);
  enabler_ = StartRoutine(ThrowEnabler());
  if (!throwSound.empty())
    app().Service<AudioSystem>().PlaySoundGroup(throwSound, transform().position());
}

// Holds canThrow false for 0.3 + 0.7 = 1 s, with the stone released after the first part.
Routine StoneThrower::ThrowEnabler() {
  canThrow = false;
  co_await WaitSeconds(ReleaseSeconds);
  ThrowEvent();
  co_await WaitSeconds(RecoverSeconds);
  if (animator) animator->ResetTrigger(ThrowTrigger);
  canThrow = true;
}

void StoneThrower::ThrowEvent() {
  // Without a throwTransform the stone starts from the avatar's own position and rotation.
  const Transform& from = throwTransform ? throwTransform->transform() : transform();
  world::ThrowHitManager::Launch(app(), stoneTemplate, from.position(), from.rotation(), aimPos,
                                 static_cast<float>(ThrowForce));
}

}  // namespace egress::player
