/*
 * Carries a trap from its fall to its removal. A collision settles it into a trigger, a player's
 * step deals the hit and sends RPC_ActivateTrap to every peer, and each peer then turns the jaws
 * and ends in Snapped, which takes its copy away. The flag sprung_ is set when that call runs and
 * is not cleared here; both the trigger and the call return early once it is set.
 */
#include "enemies/Trap.h"

#include "core/GameManager.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/SoundNames.h"
#include "platform/engine/App.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/room/NetworkView.h"
#include "platform/room/RoomService.h"
#include "platform/tween/Tweens.h"
#include "player/SyncPlayer.h"

namespace egress::enemies {

void Trap::Awake() {
  // Kept so that enabling or disabling the trap undoes any tilt it got from its fall.
  init_Rotation = transform().rotation();
  if (auto* view = GetComponent<room::NetworkView>())
    view->Accept(this, "RPC_ActivateTrap", &Trap::RPC_ActivateTrap);
  else
    log().Error("Trap needs a NetworkView on '" + gameObject().name() + "'");
}

void Trap::OnEnable() {
  transform().set_rotation(init_Rotation);
  if (auto* gm = core::GameManager::Instance(app())) gm->trapCount += 1;
}

void Trap::OnDisable() {
  transform().set_rotation(init_Rotation);
}

// Where it lands it stays, a trigger from then on.
void Trap::OnCollisionEnter(const physics::Collision&) {
  Settle();
}

void Trap::Settle() {
  // As triggers the colliders detect without blocking, so nothing would hold the trap up any more;
  // the kinematic body keeps gravity from pulling it through the floor.
  for (auto* collider : gameObject().GetComponents<physics::Collider>())
    collider->set_isTrigger(true);
  if (auto* body = GetComponent<physics::Rigidbody>()) body->isKinematic = true;
}

// Only the device whose own avatar stepped in reports it, so one step counts once.
void Trap::OnTriggerEnter(physics::Collider& other) {
  if (sprung_ || !other.gameObject().CompareTag(PlayerTag)) return;
  // The touching collider may sit on a child of the avatar, so the player is looked for upward
  // from it.
  auto* player = other.GetComponentInParent<player::SyncPlayer>();
  if (player == nullptr || !player->pView) return;
  player->TrapDamage();
  if (auto* view = GetComponent<room::NetworkView>())
    view->Rpc("RPC_ActivateTrap", room::RpcTarget::ToAll);
}

void Trap::RPC_ActivateTrap() {
  // Two players stepping in at once each report it; the trap springs for the first.
  if (sprung_) return;
  // Set before the tweens start, so that a second call during the snap neither lowers trapCount
  // again nor turns the jaws further.
  sprung_ = true;
  if (auto* gm = core::GameManager::Instance(app())) gm->trapCount -= 1;
  auto& tweens = app().Service<Tweens>();
  if (GameObject* jaw = half.Get())
    tweens.RotateAroundLocalAxis(jaw->transform(), Vector3::Left(), targetRotation, duration)
        .OnComplete([this] { log().Info("hurt"); });
  // The opposite axis makes the same angle turn this jaw the other way. Its end alone leads to
  // Snapped, so the removal runs once; without this jaw a timer of the same duration takes its
  // place.
  if (GameObject* jaw = secondHalf.Get())
    tweens.RotateAroundLocalAxis(jaw->transform(), Vector3::Right(), targetRotation, duration)
        .OnComplete([this] { Snapped(); });
  else
    Invoke([this] { Snapped(); }, duration);
  if (!trapAudio.empty())
    app().Service<AudioSystem>().PlaySoundGroup(trapAudio, transform().position());
}

void Trap::Snapped() {
  auto* view = GetComponent<room::NetworkView>();
  // A trap without a view takes the other branch and just goes inactive.
  if (view && view->IsMine())
    room::RoomService::Of(app()).Destroy(gameObject());
  else
    gameObject().SetActive(false);
}

EGRESS_REGISTER_COMPONENT(Trap) {
  fields.Field("half", &Trap::half)
      .Field("secondHalf", &Trap::secondHalf)
      .Field("targetRotation", &Trap::targetRotation, -360, 360)
      .Field("duration", &Trap::duration, 0, 10)
      .Field("trapAudio", &Trap::trapAudio, SoundGroupName);
}

}  // namespace egress::enemies
