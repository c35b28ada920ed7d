/*
 * Runs a monster that patrols, senses, chases, swings and dies, with the master deciding and the
 * other devices replaying. Update advances the ticker and moves the body each frame; SensingTick,
 * on a slower step, takes or gives up the nav agent and starts searches, which reach FollowTarget
 * when a ray meets a free player. What the others must see goes out as remote calls, and the RPC_
 * handlers run on the master too, where they also change its own state. Follows, isHurt and
 * CanNotAttack gate these paths, and a claim kept on the player stops other monsters from picking
 * the same one.
 */
#include "enemies/AICharacterControl.h"

#include <cmath>

#include "core/GameManager.h"
#include "enemies/AIManager.h"
#include "enemies/DestroyAI.h"
#include "enemies/EnemyDamage.h"
#include "enemies/ThirdPersonCharacter.h"
#include "platform/audio/AudioSource.h"
#include "platform/character/Health.h"
#include "platform/character/NetworkedTransform.h"
#include "platform/engine/App.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Log.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/nav/NavPath.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/room/NetworkView.h"
#include "platform/room/RoomService.h"
#include "player/SyncPlayer.h"
#include "world/ReferenceHolder.h"

namespace egress::enemies {
namespace {

constexpr float kNoDestination = 1e-10f;  // a squared length below this is no destination

// Points that nearly coincide give the zero vector, so no length close to zero is normalized.
Vector3 DirectionTo(Vector3 from, Vector3 to) {
  Vector3 d = to - from;
  return d.Magnitude() <= 0.00001f ? Vector3::Zero() : d.Normalized();
}

}  // namespace

// Where a sight ray aims at a player's collider: its middle. The avatar's origin is at its
// feet, and a long ray toward the feet meets the floor first.
Vector3 AICharacterControl::AimPoint(const physics::Collider& collider) {
  return collider.bounds().center;
}

namespace {

// Height is left out, so an eye well above the target's origin does not add to the distance: (0,
// 5, 0) to (3, 0, 4) gives 5.
float HorizontalDistance(Vector3 a, Vector3 b) {
  return std::hypot(a.x - b.x, a.z - b.z);
}

}  // namespace

room::NetworkView* AICharacterControl::View() const {
  return GetComponent<room::NetworkView>();
}

// Asked afresh each time and not cached, because the master can change during play.
bool AICharacterControl::IsMaster() const {
  return room::RoomService::Of(app()).IsMasterClient();
}

Vector3 AICharacterControl::EyePosition() const {
  return eye ? eye->transform().position() : transform().position();
}

void AICharacterControl::Awake() {
  // Each monster senses on its own step, so several spread their queries over frames.
  ticker_ = std::make_unique<core::FixedStepTicker>(app().random().Range(0.5f, 1.0f),
                                                    [this](float) { SensingTick(); });
  agent_ = GetComponent<nav::NavMeshAgent>();
  character_ = GetComponent<ThirdPersonCharacter>();
  synchroniser_ = GetComponent<character::NetworkedTransform>();
  // The monster's calls come from the device that runs it: the master (a room object). For a
  // while after a master falls silent two devices may each believe they are master; each
  // receiver goes by the master it knows, so a stale master's calls are refused.
  room::NetworkView* view = View();
  // The ticker and the component pointers are set before this exit, as Update uses the ticker
  // without a null test. Without a view no remote handler is registered, and the callers of View()
  // each test for null.
  if (view == nullptr) {
    log().Error("'" + gameObject().name() + "' has no NetworkView: it cannot be shared");
    return;
  }
  auto accept = [this, view](const char* method, room::NetworkView::Handler handler) {
    view->AcceptFromController(*this, method, std::move(handler));
  };
  // The handlers check the argument count before indexing, so a short call is dropped. A scare
  // call with no argument becomes index -1, which RPC_PlayScareAudio refuses.
  accept("RPC_SetDestination", [this](const room::RpcContext& c) {
    if (!c.Args().empty()) RPC_SetDestination(c.Args()[0].AsVector3());
  });
  accept("RPC_SyncAI", [this](const room::RpcContext& c) {
    if (c.Args().size() >= 2) RPC_SyncAI(c.Args()[0].AsFloat(), c.Args()[1].AsInt());
  });
  accept("RPC_damage", [this](const room::RpcContext&) { RPC_damage(); });
  accept("RPC_die", [this](const room::RpcContext&) { RPC_die(); });
  accept("RPC_PlayScareAudio", [this](const room::RpcContext& c) {
    RPC_PlayScareAudio(c.Args().empty() ? -1 : c.Args()[0].AsInt());
  });
  accept("RPC_Bat", [this](const room::RpcContext&) { RPC_Bat(); });
}

void AICharacterControl::Start() {
  if (agent_) agent_->set_enabled(IsMaster());
  if (agent_) agent_->avoidancePriority = app().random().Range(1, 49);
  holder_ = core::GameManager::Instance(app())->ReferenceHolder;
  if (holder_) WayPoints = holder_->wayPoints;
  // Values from an AIManager on the same object replace the registered patrolSpeed and speed, so
  // this must come before the agent is given its speed.
  if (auto* manager = GetComponent<AIManager>()) {
    patrolSpeed = manager->GetPatrolSpeed();
    speed = manager->GetChaseSpeed();
  }
  if (room::NetworkView* view = View()) viewID = view->ViewId();
  if (agent_) {
    agent_->updateRotation = updateAIRotation;
    agent_->updatePosition = true;
    agent_->autoBraking = false;
    agent_->speed = speed;
  }
  Random& random = app().random();
  const int count = static_cast<int>(WayPoints.size());
  // Shuffles this monster's own copy of the list: each place i swaps with a random place from i to
  // the end. With four points i runs 0, 1, 2, and an empty or single-point list is left alone.
  for (int i = 0; i + 1 < count; ++i)
    std::swap(WayPoints[i], WayPoints[random.Range(i, count)]);
  if (WayPoints.empty()) log().Warning("'" + gameObject().name() + "' has no way points to patrol");
  // The first run comes after 2 s and the next ones every 5 s; besides checking the mesh, it is
  // what keeps the other devices' CurDestination up to date.
  InvokeRepeating([this] { IsAgentOnNavMesh(); }, 2, 5, "IsAgentOnNavMesh");
}

void AICharacterControl::Update() {
  // Advanced before the guards below, so that SensingTick also runs on devices that are not
  // master, where it switches the agent off, and on a new master whose agent is still off.
  ticker_->Advance(static_cast<float>(app().Time().deltaTime));
  if (!IsMaster() || agent_ == nullptr || !agent_->enabled() || !agent_->isOnNavMesh() || isHurt)
    return;
  if (!Follows) {
    // A pending path is waited for, since the remaining distance says nothing about the new point
    // until the path is there.
    if (!agent_->pathPending() && agent_->remainingDistance() <= 0.5f) GotoNextPoint();
  } else {
    player::SyncPlayer* player = syncPlayer.Get();
    GameObject* target = CurTarget.Get();
    if (target == nullptr || player == nullptr || player->IsHiding() || player->GotHit()) {
      StopFollow();
    } else {
      CurTargetDistance = HorizontalDistance(target->transform().position(), EyePosition());
      if (!agent_->pathPending()) agent_->SetDestination(target->transform().position());
      // The claim is held only at close range: at 6 m it is released and another monster may take
      // the player, at 3 m it is set to this viewID if nobody holds one. Exactly 5 m counts as
      // released.
      if (CurTargetDistance >= ClaimDistance)
        player->set_HasTarget(false);
      else if (!player->HasTarget())
        player->SetTarget(viewID);
      if (player->GotHit() || player->IsHiding()) StopFollow();
      if (!agent_->pathPending() && CurTargetDistance <= AttackDistance) {
        // Aiming the agent at its own position halts it for the swing.
        agent_->SetDestination(transform().position());
        if (CanNotAttack) return;  // mid-swing: no body update either
        if (player->GotHit() || player->IsHiding()) {
          StopFollow();
        } else {
          // The claim is given up before the swing, because RPC_Bat ends the chase and the player
          // has to be found again afterwards.
          player->set_HasTarget(false);
          Attack();
        }
      }
    }
  }
  MoveBody();
}

// Feeds the agent's wish to the character while there is way left to go. The zero move is still
// needed on arrival, so that the character is told to stand still and does not keep its last
// motion.
void AICharacterControl::MoveBody() {
  if (character_ == nullptr) return;
  if (agent_->remainingDistance() > agent_->stoppingDistance)
    character_->Move(agent_->desiredVelocity());
  else
    character_->Move(Vector3::Zero());
}

void AICharacterControl::SensingTick() {
  if (agent_ == nullptr) return;
  if (!IsMaster()) {
    if (agent_->enabled()) agent_->set_enabled(false);
    return;
  }
  room::NetworkView* view = View();
  // The master must also own the view before it steers. If the transfer takes effect at once the
  // second test lets this tick go on; if not, a later tick picks it up, and the agent stays as it
  // is until then.
  if (view && !view->IsMine()) {
    if (const room::Player* local = room::RoomService::Of(app()).LocalPlayer())
      view->TransferOwnership(local->actorNumber);
  }
  if (view && !view->IsMine()) return;
  if (!agent_->enabled()) {
    agent_->set_enabled(true);
    agent_->updatePosition = true;
    IsAgentOnNavMesh();
  }
  // Leaving here while hurt keeps the zero speed set by BeginHurt; the line below would set the
  // monster walking again.
  if (isHurt) return;
  agent_->speed = Follows ? speed : patrolSpeed;
  if (!Follows) SearchForEnemies(static_cast<float>(maxDistancePlayerCanApproach));
}

// The nearest player in the view cone at any range, then every player in the sphere within
// proximityRay whatever the direction.
void AICharacterControl::SearchForEnemies(float proximityRay, bool alwaysLookAhead) {
  auto& physics = app().Service<physics::PhysicsWorld>();
  const auto colliders =
      physics.OverlapSphere(transform().position(), static_cast<float>(searchDistance), PlayerMask,
                            physics::QueryTriggers::Ignore);
  if (colliders.empty()) return;
  if (!Follows || canSwitchTarget || alwaysLookAhead) {
    // From the last to the first, replacing only on a strictly smaller distance.
    physics::Collider* closest = nullptr;
    float best = 0;
    // Squared distances are enough for comparing. On a tie the higher index stays: with 9, 4, 4
    // the scan starts at index 2, index 1 is not strictly smaller, and index 0 is farther.
    for (size_t i = colliders.size(); i-- > 0;) {
      const float d =
          (colliders[i]->transform().position() - transform().position()).SqrMagnitude();
      if (closest == nullptr || d < best) {
        closest = colliders[i];
        best = d;
      }
    }
    // Only the nearest collider gets the long ray. If it is outside the cone or hidden behind
    // something, farther players in the cone are not tried this way, and just the short rays below
    // remain.
    GetTarget(*closest);
  }
  if (Follows) return;
  for (physics::Collider* c : colliders)
    CheckAndSetTarget(DirectionTo(EyePosition(), AimPoint(*c)), proximityRay);
}

// The field of view is a full width, so half of it is allowed on either side: with 200 degrees a
// player 90 degrees off the forward direction passes and one at 120 does not.
void AICharacterControl::GetTarget(const physics::Collider& target) {
  const Vector3 direction = DirectionTo(EyePosition(), AimPoint(target));
  if (Vector3::Angle(direction, transform().forward()) < fieldOfView * 0.5f)
    CheckAndSetTarget(direction, static_cast<float>(searchDistance));
}

// The ray stops at the first thing in searchMask, so a wall in front of the player makes this
// false. The output pointer is optional and is written only on success.
bool AICharacterControl::SeesPlayerAlong(Vector3 direction, float length, GameObject** hit) const {
  // Trigger volumes (spawn, waiting, exit and hiding areas) do not block sight.
  auto found = app().Service<physics::PhysicsWorld>().Raycast(
      EyePosition(), direction, length, searchMask, physics::QueryTriggers::Ignore);
  if (!found || found->gameObject() == nullptr || !found->gameObject()->CompareTag(targetTag))
    return false;
  if (hit) *hit = found->gameObject();
  return true;
}

void AICharacterControl::CheckAndSetTarget(Vector3 direction, float length) {
  GameObject* hit = nullptr;
  if (!SeesPlayerAlong(direction, length, &hit)) return;
  // The tagged object that was hit may be a child of the one carrying SyncPlayer, hence the search
  // through its parents.
  auto* player = hit->GetComponentInParent<player::SyncPlayer>();
  if (player == nullptr || player->GotHit() || player->IsHiding()) return;
  if (player->HasTarget() && player->FollowedBy() != viewID) return;  // another's claim
  FollowTarget(*hit, *player);
}

void AICharacterControl::FollowTarget(GameObject& target, player::SyncPlayer& player) {
  CurTarget = &target;
  syncPlayer = &player;
  Follows = true;
  // The old timer is stopped before a new one starts; otherwise its StopFollow would cut the new
  // chase short.
  StopRoutine(followRoutine_);
  followRoutine_ = StartRoutine(FollowForSeconds());
  // scareRoutine_ runs for 5 s after a scare, so losing and finding a player again within that
  // time sends no second one.
  if (!IsRoutineRunning(scareRoutine_)) {
    if (room::NetworkView* view = View())
      view->Rpc("RPC_PlayScareAudio", room::RpcTarget::ToAll,
                {room::Value(app().random().Range(0, static_cast<int>(clips.size())))});
  }
}

// A chase ends 17 s after it began, even with the player still in view.
Routine AICharacterControl::FollowForSeconds() {
  canSwitchTarget = false;
  // The lock and the follow time add up: 2 s without switching, then followForDuration, 15 s by
  // default, makes 17 s.
  co_await WaitSecondsRealtime{ChaseLockSeconds};
  canSwitchTarget = true;
  co_await WaitSecondsRealtime{followForDuration};
  StopFollow();
  followRoutine_ = {};
}

// Ends a chase and sends the master's agent back to its round. CurTarget is cleared last because
// the release of the claim reads it, and the claim is released only if it is this monster's, so
// another's stays. BeginHurt calls this on every device; GotoNextPoint does nothing off the
// master.
void AICharacterControl::StopFollow() {
  StopDetectedSound();
  Follows = false;
  if (auto* destroy = GetComponent<DestroyAI>()) destroy->StartDestroyAI();
  GotoNextPoint();
  if (GameObject* target = CurTarget.Get()) {
    auto* player = target->GetComponentInParent<player::SyncPlayer>();
    if (player && player->FollowedBy() == viewID) player->set_HasTarget(false);
  }
  CurTarget = nullptr;
}

void AICharacterControl::GotoNextPoint() {
  if (!IsMaster() || WayPoints.empty() || agent_ == nullptr) return;
  // The list is known not to be empty here, so the remainder is defined. With three points, index
  // 2 is visited and then wraps to 0. A point that no longer exists sets no destination, yet the
  // index still moves on.
  destPoint %= static_cast<int>(WayPoints.size());
  if (GameObject* point = WayPoints[destPoint].Get())
    agent_->SetDestination(point->transform().position());
  destPoint = (destPoint + 1) % static_cast<int>(WayPoints.size());
  StopDetectedSound();
}

void AICharacterControl::StopDetectedSound() {
  if (AudioSource* s = detectedAudio.Get(); s && s->isPlaying()) s->Stop();
}

void AICharacterControl::Play(AudioSource* source) const {
  if (source) source->Play();
}

void AICharacterControl::SetTargetDestination(Vector3 pos) {
  if (!IsMaster()) return;
  if (agent_ == nullptr) agent_ = GetComponent<nav::NavMeshAgent>();
  if (agent_ == nullptr) return;
  agent_->set_enabled(true);
  if (pos.SqrMagnitude() < kNoDestination) return;
  CurDestination = pos;
  agent_->SetDestination(pos);
}

void AICharacterControl::TakeDamage() {
  room::NetworkView* view = View();
  // The isHurt test matters: RPC_damage arriving during a hurt or death stops it instead of
  // starting another.
  if (view && view->IsMine() && !isHurt) view->Rpc("RPC_damage", room::RpcTarget::ToAll);
}

void AICharacterControl::TakeHit() {
  ChaseOnHit();
  // No flinch while isHurt, so the hurt or death animation is not replaced.
  if (!isHurt && character_) character_->HitAnimation();
}

void AICharacterControl::Die() {
  room::NetworkView* view = View();
  if (view && view->IsMine() && !isHurt) view->Rpc("RPC_die", room::RpcTarget::ToAll);
}

// A hit turns the monster toward whoever is nearest in its cone, even mid-lock, and to anyone
// within 20 m whatever the direction.
void AICharacterControl::ChaseOnHit() {
  if (!IsMaster() || isHurt || Follows) return;
  SearchForEnemies(HitSenseRay, true);
}

void AICharacterControl::Attack() {
  if (!IsMaster()) return;
  if (room::NetworkView* view = View()) view->Rpc("RPC_Bat", room::RpcTarget::ToAll);
}

// Runs on every device for sound and animation; the master alone also stops the agent and drops
// the chase. CurTarget is kept, unlike in StopFollow, so there is still someone to face.
void AICharacterControl::RPC_Bat() {
  Play(SwingAudioSrc.Get());
  if (IsMaster()) {
    CanNotAttack = true;
    if (agent_) agent_->speed = 0;
    Follows = false;
    // After a hand-over the new master may have no target: the swing then faces nowhere.
    if (GameObject* target = CurTarget.Get()) {
      Vector3 at = target->transform().position();
      // Taking the monster's own height keeps it upright when the target stands higher or lower.
      at.y = transform().position().y;
      transform().LookAt(at);
    }
    if (updateAIRotation) Invoke([this] { AttackEvent(); }, 1, "AttackEvent");
  }
  isAttacking = true;
  if (character_) character_->AttackAnimation();
}

// The flags are cleared on whichever device this runs, before the master test. RPC_Bat cleared
// Follows, so the chase goes on only if the search at the end finds a player again.
void AICharacterControl::AttackEvent() {
  CanNotAttack = false;
  isAttacking = false;
  if (!IsMaster() || agent_ == nullptr) return;
  agent_->speed = speed;
  agent_->SetDestination(transform().position());
  SearchForEnemies(static_cast<float>(maxDistancePlayerCanApproach));
}

// Does more than its name says: it broadcasts the destination, then checks that the agent is on
// the mesh and can reach the first way point. Off the mesh it warps at once; on the mesh with no
// full path it also starts DestroyAI. A pending path or a hurt monster is left for a later run.
void AICharacterControl::IsAgentOnNavMesh() {
  if (!IsMaster() || agent_ == nullptr) return;
  if (room::NetworkView* view = View())
    view->Rpc("RPC_SetDestination", room::RpcTarget::ToAll, {room::Value(agent_->destination())});
  if (!agent_->enabled() || isHurt) return;
  if (agent_->isOnNavMesh()) {
    if (agent_->pathPending() || CanReachPosition()) return;
    if (auto* destroy = GetComponent<DestroyAI>()) destroy->StartDestroyAI();
  }
  WarpToSpawnPoint();
}

// The first way point stands for the whole level, and a partial path counts as unreachable. Off
// the mesh the answer is true, as the caller deals with that case itself.
bool AICharacterControl::CanReachPosition() const {
  if (!agent_->isOnNavMesh()) return true;
  if (WayPoints.empty() || !WayPoints[0]) return true;  // nothing to reach; nothing to fix
  nav::NavMeshPath path;
  return agent_->CalculatePath(WayPoints[0]->transform().position(), path) &&
         path.status == nav::NavMeshPathStatus::PathComplete;
}

void AICharacterControl::WarpToSpawnPoint() {
  if (!holder_ || !holder_->enemySpawnPoint || agent_ == nullptr) return;
  const Vector3 at = holder_->enemySpawnPoint->transform().position();
  agent_->Warp(at);
  if (synchroniser_) synchroniser_->Teleport(transform().position());
}

void AICharacterControl::RPC_SetDestination(Vector3 pos) {
  // A NaN or infinite coordinate would otherwise be stored and handed to the agent when this
  // device becomes master.
  if (!std::isfinite(pos.x) || !std::isfinite(pos.y) || !std::isfinite(pos.z)) return;
  CurDestination = pos;
}

void AICharacterControl::StopHurtOrDeath() {
  StopRoutine(deathRoutine_);
  isHurt = false;
}

void AICharacterControl::RPC_damage() {
  if (IsRoutineRunning(deathRoutine_)) {
    StopHurtOrDeath();
    return;
  }
  deathRoutine_ = StartRoutine(Hurt(HurtSeconds));
}

void AICharacterControl::RPC_die() {
  if (IsRoutineRunning(deathRoutine_))
    StopHurtOrDeath();
  else
    deathRoutine_ = StartRoutine(Death(DeathSeconds));
  // The countdown runs on every device, not just the master, so a new master can still tell
  // joiners how much of the death is left.
  if (IsRoutineRunning(countdownRoutine_)) {
    StopRoutine(countdownRoutine_);
    remainingTimeA = 0;
  } else {
    countdownRoutine_ = StartRoutine(TimeCount(DeathSeconds));
  }
}

void AICharacterControl::RPC_SyncAI(float t, int no) {
  if (!std::isfinite(t)) return;
  // The call goes to everyone, and only the player whose number it carries acts on it. A time of
  // 30 is cut to 12; a time of 4 or less starts nothing.
  t = std::min(t, static_cast<float>(DeathSeconds));  // no death lasts longer
  const room::Player* local = room::RoomService::Of(app()).LocalPlayer();
  if (t <= SyncDeathAbove || local == nullptr || no != local->actorNumber) return;
  if (IsRoutineRunning(deathRoutine_)) return;
  deathRoutine_ = StartRoutine(Death(t));
}

void AICharacterControl::RPC_PlayScareAudio(int index) {
  // With no clips the count is taken as 1, so index 0 is still accepted and the sound still plays.
  const int count = std::max(1, static_cast<int>(clips.size()));
  if (index < 0 || index >= count) {
    log().Warning("RPC_PlayScareAudio with index " + std::to_string(index) + " ignored");
    return;
  }
  StopRoutine(scareRoutine_);
  scareRoutine_ = StartRoutine(PlayScareAudio());
}

Routine AICharacterControl::PlayScareAudio() {
  Play(detectedAudio.Get());
  co_await WaitSecondsRealtime{ScareSeconds};
  scareRoutine_ = {};
}

// The start of a hurt and of a death: pain, no chase, and on the master a halt.
void AICharacterControl::BeginHurt(void (ThirdPersonCharacter::*animation)()) {
  Play(hurtAudio.Get());
  StopFollow();
  isHurt = true;
  if (character_) (character_->*animation)();
  log().Info("hurt");
  // Must follow StopFollow, which has just sent the agent to the next way point; this destination
  // overrides that one.
  if (IsMaster() && agent_) {
    agent_->SetDestination(transform().position());
    agent_->speed = 0;
  }
}

// The end of either: back on its feet, at speed, looking round at once.
void AICharacterControl::EndHurt() {
  // The handle is cleared by the routine that is about to finish, so the next hurt or death call
  // starts afresh and does not count as an interruption. The chase speed set below lasts until the
  // next sensing tick picks one by Follows.
  deathRoutine_ = {};
  isHurt = false;
  if (!IsMaster() || agent_ == nullptr) return;
  agent_->speed = speed;
  SearchForEnemies(static_cast<float>(maxDistancePlayerCanApproach));
}

Routine AICharacterControl::Hurt(double seconds) {
  BeginHurt(&ThirdPersonCharacter::HurtAnimation);
  co_await WaitSecondsRealtime{seconds};
  log().Info("hurt complete");
  EndHurt();
}

// isHurt stays set through both waits, 12 s and then 3 s for a full death, so the monster neither
// moves nor senses until EndHurt. The warp comes before the revive animation, so it gets up at the
// spawn point.
Routine AICharacterControl::Death(double seconds) {
  BeginHurt(&ThirdPersonCharacter::DeathAnimation);
  co_await WaitSecondsRealtime{seconds};
  log().Info("hurt complete");
  if (IsMaster()) WarpToSpawnPoint();
  if (character_) character_->ReviveAnimation();
  co_await WaitSecondsRealtime{ReviveSeconds};
  if (character_) character_->Reset();
  if (IsMaster())
    if (auto* damage = GetComponent<EnemyDamage>()) damage->Heal();
  EndHurt();
}

// Only for joiners: how much of a death is left.
Routine AICharacterControl::TimeCount(double seconds) {
  const double end = app().Time().realtime + seconds;
  remainingTimeA = static_cast<float>(seconds);
  while (remainingTimeA > 0) {
    co_await NextFrame{};
    // Worked out from a fixed end time and not by subtracting frame times, so no error builds up:
    // 5 s into a 12 s death it reads 7.
    remainingTimeA = static_cast<float>(end - app().Time().realtime);
  }
  countdownRoutine_ = {};
}

void AICharacterControl::OnPlayerEntered(const room::Player& player) {
  if (!IsMaster() || remainingTimeA <= SyncDeathAbove) return;
  if (room::NetworkView* view = View())
    view->Rpc("RPC_SyncAI", room::RpcTarget::ToOthers,
              {room::Value(remainingTimeA), room::Value(player.actorNumber)});
}

void AICharacterControl::OnMasterClientSwitched(const room::Player&) {
  Follows = false;
  canSwitchTarget = true;
  CanNotAttack = false;
  // A hurt or death under way keeps isHurt, as its own routine will clear it through EndHurt. In
  // other cases the character is reset, which ends a swing the old master had begun.
  if (!IsRoutineRunning(deathRoutine_)) {
    isHurt = false;
    if (character_) character_->Reset();
  }
  if (synchroniser_) synchroniser_->ClearBuffer();
  if (!IsMaster()) {
    if (agent_) agent_->set_enabled(false);
    return;
  }
  room::NetworkView* view = View();
  if (view && !view->IsMine()) {
    log().Info("not my view");
    if (const room::Player* local = room::RoomService::Of(app()).LocalPlayer())
      view->TransferOwnership(local->actorNumber);
    // The rest is left to SensingTick, which enables the agent once the view belongs to this
    // device.
    return;
  }
  if (agent_ == nullptr) return;
  agent_->set_enabled(true);
  agent_->updatePosition = true;
  if (!isHurt) {
    // A zero CurDestination means none was ever received; the agent then gets its next point from
    // Update.
    if (CurDestination.SqrMagnitude() >= kNoDestination) agent_->SetDestination(CurDestination);
    agent_->speed = patrolSpeed;
  }
  IsAgentOnNavMesh();
}

// Numeric fields carry a lower and an upper bound. Start replaces speed and patrolSpeed when the
// object has an AIManager, so the values given here count only without one.
EGRESS_REGISTER_COMPONENT(AICharacterControl) {
  fields.Field("targetTag", &AICharacterControl::targetTag)
      .Field("fieldOfView", &AICharacterControl::fieldOfView, 0, 360)
      .Field("searchDistance", &AICharacterControl::searchDistance, 0, 100000)
      .Field("maxDistancePlayerCanApproach", &AICharacterControl::maxDistancePlayerCanApproach, 0,
             10000)
      .Field("followForDuration", &AICharacterControl::followForDuration, 0, 3600)
      .Field("searchMask", &AICharacterControl::searchMask)
      .Field("PlayerMask", &AICharacterControl::PlayerMask)
      .Field("SwingAudioSrc", &AICharacterControl::SwingAudioSrc)
      .Field("hurtAudio", &AICharacterControl::hurtAudio)
      .Field("detectedAudio", &AICharacterControl::detectedAudio)
      .Field("clips", &AICharacterControl::clips)
      .Field("speed", &AICharacterControl::speed, 0, 100)
      .Field("patrolSpeed", &AICharacterControl::patrolSpeed, 0, 100)
      .Field("eye", &AICharacterControl::eye)
      .Field("updateAIRotation", &AICharacterControl::updateAIRotation);
}

}  // namespace egress::enemies
