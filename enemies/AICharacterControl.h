#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/FixedStepTicker.h"
#include "platform/engine/Component.h"
#include "platform/engine/Layers.h"
#include "platform/math/Vector3.h"
#include "platform/room/RoomCallbacks.h"

namespace egress {
class AudioSource;
}
namespace egress::nav {
class NavMeshAgent;
}
namespace egress::physics {
class Collider;
}
namespace egress::character {
class NetworkedTransform;
}
namespace egress::room {
class NetworkView;
struct RpcContext;
}  // namespace egress::room
namespace egress::player {
class SyncPlayer;
}
namespace egress::world {
class ReferenceHolder;
}

namespace egress::enemies {

class ThirdPersonCharacter;

// A roaming monster's mind. The master client alone decides: it walks a shuffled round of
// the level's way points, looks for players (a view cone for the nearest, a short ray all
// round for every one), chases one for 17 s at most, swings when within a metre, and owns
// the nav agent. The other peers keep their agent off and play what the master announces
// through remote calls on the monster's view; a call from anyone but the current master is
// refused. A new master carries on toward the last broadcast destination.
class AICharacterControl : public room::RoomCallbackComponent {
 public:
  static constexpr float ChaseLockSeconds = 2;
  static constexpr float ClaimDistance = 5;
  static constexpr float AttackDistance = 1;
  static constexpr double HurtSeconds = 4;
  static constexpr double DeathSeconds = 12;
  static constexpr double ReviveSeconds = 3;
  static constexpr double ScareSeconds = 5;
  static constexpr double SyncDeathAbove = 4;  // a joiner is told of a death with more left
  static constexpr float HitSenseRay = 20;     // metres a hit makes the monster look all round

  Vector3 CurDestination;
  bool isAttacking = false;  // a swing is live; the hit boxes read and clear it
  int viewID = 0;
  std::vector<Ref<GameObject>> WayPoints;
  int destPoint = 0;
  Ref<GameObject> CurTarget;
  Ref<player::SyncPlayer> syncPlayer;
  std::string targetTag = "Player";
  float fieldOfView = 200;  // degrees, full width
  int searchDistance = 1000;
  int maxDistancePlayerCanApproach = 20;
  bool Follows = false;
  float followForDuration = 15;
  float CurTargetDistance = 0;
  bool CanNotAttack = false;
  LayerMask searchMask = LayerMask::DefaultRaycast();
  LayerMask PlayerMask = LayerMask::Of(layers::Character);
  bool canSwitchTarget = false;
  bool isHurt = false;
  Ref<AudioSource> SwingAudioSrc, hurtAudio, detectedAudio;
  std::vector<std::string> clips;  // scare clips; their count bounds the scare index
  float speed = 3.5f;
  float patrolSpeed = 1.5f;
  float remainingTimeA = 0;
  Ref<GameObject> eye;
  bool updateAIRotation = true;

  // Master only: walk toward pos (the zero vector is no destination).
  void SetTargetDestination(Vector3 pos);
  // A stone touched the monster (the controller's device sends the hurt to every peer).
  void TakeDamage();
  // The monster's health reported damage.
  void TakeHit();
  // The monster's health reached zero.
  void Die();
  // A swing ends: 1 s after it began with updateAIRotation, else at the clip's event.
  void AttackEvent();

  bool IsMaster() const;
  Vector3 EyePosition() const;
  // Whether a ray from the eye along direction, at most length, meets a player first.
  bool SeesPlayerAlong(Vector3 direction, float length, GameObject** hit = nullptr) const;
  static Vector3 AimPoint(const physics::Collider& collider);

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnPlayerEntered(const room::Player& player) override;
  void OnMasterClientSwitched(const room::Player& newMaster) override;

 private:
  void SensingTick();
  void ChaseFrame();
  void MoveBody();
  void SearchForEnemies(float proximityRay, bool alwaysLookAhead = false);
  void GetTarget(const physics::Collider& target);
  void CheckAndSetTarget(Vector3 direction, float length);
  void FollowTarget(GameObject& target, player::SyncPlayer& player);
  void StopFollow();
  void GotoNextPoint();
  void Attack();
  void IsAgentOnNavMesh();
  bool CanReachPosition() const;
  void WarpToSpawnPoint();
  void ChaseOnHit();
  void StopDetectedSound();
  void Play(AudioSource* source) const;

  Routine FollowForSeconds();
  void BeginHurt(void (ThirdPersonCharacter::*animation)());
  void EndHurt();
  Routine Hurt(double seconds);
  Routine Death(double seconds);
  Routine TimeCount(double seconds);
  Routine PlayScareAudio();

  void RPC_SetDestination(Vector3 pos);
  void RPC_SyncAI(float t, int no);
  void RPC_damage();
  void RPC_die();
  void RPC_PlayScareAudio(int index);
  void RPC_Bat();
  // Hurt and death replace one another: stopping clears the flag and the countdown too, so
  // no peer stays hurt for good after a call it saw in another order.
  void StopHurtOrDeath();

  room::NetworkView* View() const;
  nav::NavMeshAgent* agent_ = nullptr;
  ThirdPersonCharacter* character_ = nullptr;
  character::NetworkedTransform* synchroniser_ = nullptr;
  Ref<world::ReferenceHolder> holder_;
  std::unique_ptr<core::FixedStepTicker> ticker_;
  RoutineHandle followRoutine_, scareRoutine_, deathRoutine_, countdownRoutine_;
};

}  // namespace egress::enemies
