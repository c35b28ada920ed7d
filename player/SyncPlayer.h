#pragma once

#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/math/Vector3.h"
#include "platform/physics/CollisionListener.h"
#include "platform/room/RoomCallbacks.h"

namespace egress {
class Animator;
class Renderer;
}  // namespace egress
namespace egress::character {
class CameraController;
class CharacterLocomotion;
class PositionRestriction;
}  // namespace egress::character
namespace egress::room {
class NetworkView;
}

namespace egress::player {

class InGameMenuHandler;

// The life of one player's networked avatar as the game sees it, on every peer's copy:
// caught or not, hidden from enemies or not, claimed by a chasing enemy, the trap hits
// taken since the last respawn, and whether the local player may act. Enemy and trap hits
// become remote calls on the avatar's view; the kit's death and respawn notifications
// (which reach every copy) drive the caught state; hiding moves the local player into a
// hiding spot and hides the body on the other peers.
//
// Only the owner's device decides a hit: a copy elsewhere takes the caught state from the
// owner's death report, never from the hit itself, so it cannot stay caught when the owner
// ignored a hit it saw differently (hidden on its own device first). Calls on the view come
// only from its owner; any other sender is refused with a log line.
class SyncPlayer : public room::RoomCallbackComponent, public physics::CollisionListener {
 public:
  static constexpr const char* HideTag = "Hide";
  static constexpr const char* HurtTrigger = "Hurt";
  static constexpr const char* MicrophonePermission = "android.permission.RECORD_AUDIO";
  static constexpr const char* RestartScene = "Level!";  // a caught player goes to the menu
  static constexpr double TrapPinSeconds = 3;
  static constexpr double HurtSeconds = 2;
  static constexpr double ClaimSeconds = 3;
  static constexpr double UnhideDelaySeconds = 0.2;
  static constexpr int TrapHitsThatKill = 3;

  bool isHiding = false;
  bool gotHit = false;
  bool hasTarget = false;
  int followedBy = -1;  // the claiming enemy's view while hasTarget
  bool canInput = true;
  int trapDmgCount = 0;
  float anchorOffset = 1.6f;  // metres above the avatar's origin, not hiding
  bool hasQuit = false;
  std::string damageSound;  // sound group played where the avatar dies
  std::string hurtAudio;    // sound group played when the local player is hit by a trap
  std::vector<Ref<Renderer>> renderers;  // other players' copies only
  bool pView = false;                    // this copy is the local player's own avatar
  Ref<room::NetworkView> pv;
  Ref<character::CameraController> cameraController;     // owner only
  Ref<character::CharacterLocomotion> playerController;  // owner only
  Ref<Animator> animator;
  Ref<InGameMenuHandler> inGameMenuHandler;  // the avatar's display
  RoutineHandle targetRoutine;

  bool IsHiding() const { return isHiding; }
  bool GotHit() const { return gotHit; }
  bool HasTarget() const { return hasTarget; }
  void set_HasTarget(bool value) { hasTarget = value; }
  int FollowedBy() const { return followedBy; }

  // An enemy hit box touched this avatar (viewID: the attacker's view, logged only).
  void TakeDamage(int viewID);
  void RPC_TakeDamage();
  // A trap caught this avatar; only its owner's device reports it.
  void TrapDamage();
  void RPC_TrapDamage();
  void OnDeath();
  void OnRespawnEvent();
  // Owner only: counts the respawn and brings the player back at a spawn point.
  void Respawn();
  // Owner only: the character jumps there, and so do the other peers' copies.
  void Teleport(Vector3 pos);
  // The local player goes into the hiding spot at pos (the caller decided it may).
  void Hide(Transform& pos);
  // The local player comes out of hiding at pos; nothing when not hiding.
  void UnHide(Vector3 pos);
  void SetUnhideDelayed();
  // An enemy (view id) claims this player for 3 s from the latest claim.
  void SetTarget(int id);
  // Shows or hides another player's body, name and outline.
  void SetRenderers(bool hiding);

  // The owner's device answers for the avatar: true outside a room too.
  bool IsMine() const;

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void OnApplicationPause(bool paused) override;
  void OnPlayerPropertiesChanged(const room::Player& player,
                                 const room::Properties& changed) override;
  void OnTriggerEnter(physics::Collider& other) override;
  void OnTriggerExit(physics::Collider& other) override;

 private:
  Routine StartAvatar();
  Routine PinnedByTrap();
  Routine HurtOnce();
  Routine Claim();
  // Accepts a call on the view from its owner only.
  void AcceptFromOwner(const std::string& method, void (SyncPlayer::*handler)());
  character::PositionRestriction* Restriction() const;
  void Restrict(Vector3 at, bool allowTurning);
  void PlaySound(const std::string& group);
  void PublishHiding(bool hiding);
  // Whether the avatar's own body (not a zone it carries) lies in a hiding volume.
  bool BodyInHideVolume() const;
  std::string OwnerNickName() const;
  int32_t OwnerActor() const;

  bool inSpot_ = false;  // the local player is held in a hiding spot by Hide
  uint64_t deathToken_ = 0, respawnToken_ = 0;
};

}  // namespace egress::player
