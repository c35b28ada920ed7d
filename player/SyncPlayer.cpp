/*
 * Keeps the state of one avatar in step across the room: caught, pinned by a trap, hidden, or
 * claimed by an enemy. Hits are decided on the owner's device, death and respawn are handled
 * through character events, and hiding spreads as a player property that other copies turn into
 * switched-off renderers. Three flags link these paths: gotHit lasts from the hit to the respawn,
 * isHiding blocks hits, and inSpot_ tells a player held in a spot from one merely inside a hiding
 * volume.
 */
#include "player/SyncPlayer.h"

#include "core/GameManager.h"
#include "net/RoomKeys.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/SoundNames.h"
#include "platform/character/CameraController.h"
#include "platform/character/CharacterEvents.h"
#include "platform/character/CharacterLocomotion.h"
#include "platform/character/Health.h"
#include "platform/character/PositionRestriction.h"
#include "platform/character/Respawner.h"
#include "platform/character/SpeedChange.h"
#include "platform/engine/App.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Outline.h"
#include "platform/render/Renderer.h"
#include "platform/room/NetworkView.h"
#include "platform/room/RoomService.h"
#include "platform/ui/RichText.h"
#include "player/InGameMenuHandler.h"
#include "player/LevelHooks.h"
#include "world/AvatarTeleport.h"
#include "world/ReferenceHolder.h"

namespace egress::player {

namespace {
// One name for the delayed unhide, shared by Invoke, CancelInvoke and IsInvoking; they must agree
// for a pending unhide to be found.
constexpr const char* UnhideInvoke = "SetUnhideDelayed";
// A tenth of the width and depth but nearly the full height, applied by Hide and undone by UnHide.
const Vector3 HiddenScale{0.1f, 0.9f, 0.1f};
const Vector3 HiddenAnchor{0, 1.5f, 0};

bool GhostMode(App& app) {
  auto* gm = core::GameManager::Instance(app);
  return gm && gm->ghostMode;
}
}  // namespace

// ---- Start ----

void SyncPlayer::Awake() {
  // Set before anything else, because IsMine and OwnerActor read it and AcceptFromOwner uses it
  // without a test.
  pv = GetComponent<room::NetworkView>();
  if (!pv) {
    log().Error("SyncPlayer needs a NetworkView on '" + gameObject().name() + "'");
  } else {
    AcceptFromOwner("RPC_TakeDamage", &SyncPlayer::RPC_TakeDamage);
    AcceptFromOwner("RPC_TrapDamage", &SyncPlayer::RPC_TrapDamage);
  }
  // Registered on copies of other players' avatars as well: OnDeath and OnRespawnEvent have a part
  // for them, which marks the copy caught and switches its name.
  deathToken_ =
      character::CharacterEvents::Register(gameObject(), character::events::OnDeath,
                                           [this](Vector3, Vector3, GameObject*) { OnDeath(); });
  respawnToken_ =
      character::CharacterEvents::Register(gameObject(), character::events::OnRespawn,
                                           [this](Vector3, Quaternion) { OnRespawnEvent(); });
  // Voice chat needs the microphone; the request is the platform's dialog.
  Device& device = app().device();
  if (!device.HasPermission(MicrophonePermission))
    device.RequestPermission(MicrophonePermission, [](bool) {});
}

void SyncPlayer::OnDestroy() {
  character::CharacterEvents::Unregister(gameObject(), character::events::OnDeath, deathToken_);
  character::CharacterEvents::Unregister(gameObject(), character::events::OnRespawn, respawnToken_);
}

void SyncPlayer::Start() {
  StartRoutine(StartAvatar());
}

// Wraps a handler without arguments so that it runs only when the sender owns this avatar; a call
// from another actor is logged and dropped. Needs pv to be set.
void SyncPlayer::AcceptFromOwner(const std::string& method, void (SyncPlayer::*handler)()) {
  pv->Accept(*this, method, [this, method, handler](const room::RpcContext& call) {
    if (call.Sender() != OwnerActor()) {
      log().Warning(method + " from actor " + std::to_string(call.Sender()) +
                    ", who does not own '" + gameObject().name() + "', refused");
      return;
    }
    (this->*handler)();
  });
}

// Finishes the setup once the room is joined, since the owner's name and properties come from the
// room. Another player's copy collects its renderers, takes over the hiding state and stops there;
// the rest is for the local player.
Routine SyncPlayer::StartAvatar() {
  auto& service = room::RoomService::Of(app());
  co_await WaitUntil([&service] { return service.InRoom() && service.IsConnected(); });
  animator = GetComponent<Animator>();
  inGameMenuHandler = GetComponent<InGameMenuHandler>();
  gameObject().set_name(gameObject().name() + OwnerNickName());
  co_await EndOfFrame();

  pView = IsMine();
  if (!pView) {
    renderers.clear();
    for (Renderer* r : gameObject().GetComponentsInChildren<Renderer>(true))
      renderers.emplace_back(r);
    const room::RoomInfo* room = service.CurrentRoom();
    const room::Player* owner = room ? room->Find(OwnerActor()) : nullptr;
    bool hidden = owner && room::GetBool(owner->properties, net::playerkeys::Hiding);
    if (hidden) isHiding = true;  // a joiner's copy of a player already in a spot
    // Also called when the player is not hidden, which switches the name and renderers on to
    // match.
    SetRenderers(hidden);
    co_return;
  }
  auto* gm = core::GameManager::Instance(app());
  if (gm == nullptr) co_return;
  gm->RespawnTimes = 0;
  gm->IsTeamSet = true;
  gm->IsEnemy = false;
  cameraController = app().FindObjectOfType<character::CameraController>();
  playerController = GetComponent<character::CharacterLocomotion>();
  // In ghost mode the local player counts as hidden from the start, so RPC_TakeDamage ignores
  // hits.
  isHiding = gm->ghostMode;
  if (!gm->IsOfflineMode) {
    float speed = gm->GetRoomPropertyFloat(net::roomkeys::PlayerSpeed);
    // Written as a negated test so that a NaN speed falls back to the game's own value as well as
    // zero or a negative one.
    if (!(speed > 0)) speed = gm->PlayerSpeed();
    if (auto* sprint = GetComponent<character::SpeedChange>())
      sprint->speedChangeMultiplier = speed;
  }
}

// ---- Who is who ----

bool SyncPlayer::IsMine() const {
  return !pv || pv->IsMine();
}

int32_t SyncPlayer::OwnerActor() const {
  return pv ? pv->OwnerActorNumber() : 0;
}

// The room's player list comes first. If it lacks the owner, the service's nickname stands in for
// the local player, and another player gets an empty name.
std::string SyncPlayer::OwnerNickName() const {
  auto& service = room::RoomService::Of(app());
  const room::RoomInfo* room = service.CurrentRoom();
  if (const room::Player* owner = room ? room->Find(OwnerActor()) : nullptr) return owner->nickName;
  return IsMine() ? service.NickName() : std::string();
}

character::PositionRestriction* SyncPlayer::Restriction() const {
  return GetComponent<character::PositionRestriction>();
}

void SyncPlayer::PlaySound(const std::string& group) {
  if (!group.empty()) app().Service<AudioSystem>().PlaySoundGroup(group, transform().position());
}

// ---- Enemy hits ----

void SyncPlayer::TakeDamage(int viewID) {
  log().Info("TakeDamage from view " + std::to_string(viewID));
  // The owner's device alone decides a hit; another peer's copy may be where the player
  // no longer is, or not yet know that the player hid.
  if (!IsMine()) return;
  if (pv) pv->Rpc("RPC_TakeDamage", room::RpcTarget::ToAll);
}

// Ignores a player who is hidden or already caught, so several hits before a respawn cause one
// death.
void SyncPlayer::RPC_TakeDamage() {
  if (isHiding || gotHit) return;
  // Other copies take the caught state from the owner's death report, which follows this
  // call: one that saw the player unhidden must not stay caught when the owner did not die.
  if (!IsMine()) return;
  // Set before the death is started, so that a further hit arriving meanwhile is already ignored.
  gotHit = true;
  if (auto* health = GetComponent<character::Health>()) health->ImmediateDeath();
}

// ---- Trap hits ----

void SyncPlayer::TrapDamage() {
  if (IsMine() && pv) pv->Rpc("RPC_TrapDamage", room::RpcTarget::ToAll);
}

// The owner is held in place and loses control for a while; the other copies only play the hurt
// animation.
void SyncPlayer::RPC_TrapDamage() {
  StartRoutine(IsMine() ? PinnedByTrap() : HurtOnce());
}

// Setting minimum and maximum to the same value shrinks the allowed area to a single point: at x =
// 4 the avatar may move from 4 to 4 only. The limits are written before the ability starts. It is
// started through the locomotion where there is one, and directly otherwise.
void SyncPlayer::Restrict(Vector3 at, bool allowTurning) {
  character::PositionRestriction* restriction = Restriction();
  if (restriction == nullptr) return;
  restriction->minimumX = restriction->maximumX = at.x;
  restriction->minimumZ = restriction->maximumZ = at.z;
  restriction->allowTurning = allowTurning;
  if (auto* locomotion = GetComponent<character::CharacterLocomotion>())
    locomotion->TryStartAbility(*restriction);
  else
    restriction->StartAbility();
}

// Counts the hit, blocks input, shows the blood screen and holds the avatar for TrapPinSeconds,
// then undoes this. The count goes back to zero only on respawn.
Routine SyncPlayer::PinnedByTrap() {
  // The test is "at least" rather than "equal", so if a deadly hit is ignored because the player
  // is hidden, the next trap hit tries again. The call runs here at once, and gotHit already shows
  // its result when it is tested below.
  if (++trapDmgCount >= TrapHitsThatKill) TakeDamage(0);
  canInput = false;
  if (InGameMenuHandler* display = inGameMenuHandler.Get()) display->ShowOrHideBloodScreen(true);
  PlaySound(hurtAudio);
  // A player caught by the hit is not pinned: the kit has just ended any restriction, and
  // the respawn must not be pulled back here.
  if (!gotHit) Restrict(transform().position(), false);
  co_await WaitSeconds(TrapPinSeconds);
  // Looked up again after the wait rather than kept across it, and tested, since the component may
  // be absent.
  character::PositionRestriction* restriction = Restriction();
  if (restriction) restriction->allowTurning = true;
  canInput = true;
  if (InGameMenuHandler* display = inGameMenuHandler.Get()) display->ShowOrHideBloodScreen(false);
  // A player who went into a hiding spot meanwhile stays held there.
  if (restriction && !inSpot_) {
    if (auto* locomotion = GetComponent<character::CharacterLocomotion>())
      locomotion->TryStopAbility(*restriction);
    else
      restriction->StopAbility();
  }
}

Routine SyncPlayer::HurtOnce() {
  if (animator) animator->SetTrigger(HurtTrigger);
  co_await WaitSeconds(HurtSeconds);
  if (animator) animator->ResetTrigger(HurtTrigger);
}

// ---- Death and respawn ----

void SyncPlayer::OnDeath() {
  auto* menu = app().FindObjectOfType<PauseMenu>();
  bool mine = IsMine();
  // In the restart scene there is no revival: the local player goes straight to the main menu, and
  // no death line is sent.
  if (mine && app().scenes().GetActiveScene().name == RestartScene) {
    if (menu) menu->MainMenu();
    return;
  }
  gotHit = true;
  PlaySound(damageSound);
  if (!mine) {
    if (InGameMenuHandler* display = inGameMenuHandler.Get()) display->EnableDisableName(false);
    return;
  }
  canInput = false;
  if (menu)
    menu->ShowTryAgainDialog();
  else
    log().Warning("No pause menu in the level to revive the player");
  if (auto* chat = app().FindObjectOfType<DeathAnnouncer>())
    chat->SendDeathMsg(ui::LiteralText(OwnerNickName()) + " was caught.");  // a name as typed
}

void SyncPlayer::Respawn() {
  if (!IsMine()) return;
  auto* gm = core::GameManager::Instance(app());
  world::ReferenceHolder* holder = gm ? gm->ReferenceHolder.Get() : nullptr;
  auto* respawner = GetComponent<character::Respawner>();
  // Both are checked before RespawnTimes is raised, so an attempt that cannot succeed is not
  // counted. A holder that is set also proves that gm is, which the lines below rely on.
  if (holder == nullptr || respawner == nullptr) {
    log().Error("No level registry or respawner to respawn '" + gameObject().name() + "'");
    return;
  }
  gm->RespawnTimes += 1;
  respawner->Respawn(holder->GetPlayerSpawnPoint(), Quaternion::Identity(), true);
}

// Ends what OnDeath and the traps began, on any copy: the avatar can be hit again and the trap
// count starts afresh.
void SyncPlayer::OnRespawnEvent() {
  gotHit = false;
  canInput = true;
  trapDmgCount = 0;
  if (IsMine()) {
    // ShowingAds keeps the pause handler from leaving the room, so clearing it here makes a later
    // pause leave again.
    if (auto* gm = core::GameManager::Instance(app())) gm->ShowingAds = false;
    return;
  }
  // Brings back the name that OnDeath switched off on this copy.
  if (InGameMenuHandler* display = inGameMenuHandler.Get()) display->EnableDisableName(true);
}

void SyncPlayer::Teleport(Vector3 pos) {
  if (IsMine()) world::TeleportAvatar(gameObject(), pos);
}

// ---- Hiding ----

void SyncPlayer::Hide(Transform& pos) {
  // An unhide still settling must not count the player out of the new spot.
  CancelInvoke(UnhideInvoke);
  if (cameraController) cameraController->anchorOffset = HiddenAnchor;
  transform().set_localScale(HiddenScale);
  Vector3 at = pos.position();
  world::TeleportAvatar(gameObject(), at);
  Restrict(at, true);
  inSpot_ = true;
  isHiding = true;
  PublishHiding(true);
}

// Undoes Hide in order: the restriction ends before the move, as it would otherwise hold the
// avatar to the spot. Calling it for a player who is not hidden does nothing.
void SyncPlayer::UnHide(Vector3 pos) {
  if (!isHiding) return;
  if (character::PositionRestriction* restriction = Restriction()) {
    restriction->allowTurning = true;
    if (auto* locomotion = GetComponent<character::CharacterLocomotion>())
      locomotion->TryStopAbility(*restriction);
    else
      restriction->StopAbility();
  }
  inSpot_ = false;
  world::TeleportAvatar(gameObject(), pos);
  if (auto* locomotion = GetComponent<character::CharacterLocomotion>())
    locomotion->SetGravityEnabled(true);
  transform().set_localScale(Vector3::One());
  if (cameraController) cameraController->anchorOffset = {0, anchorOffset, 0};
  // The others are told at once that the player is visible, but here isHiding stays true for
  // UnhideDelaySeconds more, so hits are still ignored while the move out of the spot settles.
  Invoke([this] { SetUnhideDelayed(); }, UnhideDelaySeconds, UnhideInvoke);
  PublishHiding(false);
}

// Falls back to the ghost state rather than to false: a ghost stays out of reach after leaving a
// spot.
void SyncPlayer::SetUnhideDelayed() {
  isHiding = GhostMode(app());
}

void SyncPlayer::PublishHiding(bool hiding) {
  if (auto* gm = core::GameManager::Instance(app()))
    gm->SetPlayerPropertyBool(hiding, net::playerkeys::Hiding);
}

// Brings a change made by PublishHiding on the owner's device to this copy. A change that does not
// mention hiding leaves the state alone.
void SyncPlayer::OnPlayerPropertiesChanged(const room::Player& player,
                                           const room::Properties& changed) {
  // The owner's copy already holds what it wrote; only the others follow the property.
  if (IsMine() || player.actorNumber != OwnerActor()) return;
  auto it = changed.find(net::playerkeys::Hiding);
  if (it == changed.end()) return;
  isHiding = it->second.AsBool();
  SetRenderers(isHiding);
}

// Asks the physics world afresh which volumes the body's capsule overlaps, instead of counting
// enters and exits, so volumes that overlap each other need no bookkeeping. The query has to
// include triggers, as the volumes it looks for are triggers. A missing or disabled body is in no
// volume.
bool SyncPlayer::BodyInHideVolume() const {
  auto* body = GetComponent<physics::CapsuleCollider>();
  if (body == nullptr || !body->enabled()) return false;
  physics::PlacedShape placed = body->Placed();
  Vector3 a, b;
  placed.Segment(a, b);
  auto& world = app().Service<physics::PhysicsWorld>();
  for (physics::Collider* c : world.OverlapCapsule(a, b, placed.shape.radius, LayerMask::All(),
                                                   physics::QueryTriggers::Collide, &gameObject()))
    if (c->isTrigger() && c->gameObject().CompareTag(HideTag)) return true;
  return false;
}

// The avatar's own zones (scanner, outliner) report their volumes here too: only the
// body counts.
void SyncPlayer::OnTriggerEnter(physics::Collider& other) {
  if (other.gameObject().CompareTag(HideTag) && BodyInHideVolume()) isHiding = true;
}

void SyncPlayer::OnTriggerExit(physics::Collider& other) {
  // Leaving one of two overlapping volumes changes nothing while the body is still in the other.
  if (!other.gameObject().CompareTag(HideTag) || BodyInHideVolume()) return;
  // Being moved out of a spot, the player stays hidden until the unhide settles.
  if (inSpot_ || IsInvoking(UnhideInvoke)) return;
  // ghostMode is read from this device's own game manager, so it says nothing about another
  // player's copy, which simply becomes visible to hits again.
  isHiding = IsMine() && GhostMode(app());
}

// Shows or hides another player's body and name; the local player's own avatar is left alone. The
// outline is switched off either way, so a highlight does not outlast a change of state. Before
// StartAvatar has filled the renderer list only the outline and name change, and StartAvatar then
// applies the published state.
void SyncPlayer::SetRenderers(bool hiding) {
  if (IsMine()) return;
  if (auto* outline = GetComponent<Outline>()) outline->SetHighlighted(false);
  if (InGameMenuHandler* display = inGameMenuHandler.Get()) display->EnableDisableName(!hiding);
  for (const Ref<Renderer>& r : renderers)
    if (r) r->set_enabled(!hiding);
}

// ---- Enemy claims ----

void SyncPlayer::SetTarget(int id) {
  followedBy = id;
  StopRoutine(targetRoutine);
  targetRoutine = StartRoutine(Claim());
}

// An enemy that stops renewing its claim loses it after ClaimSeconds; -1 then stands for no
// follower.
Routine SyncPlayer::Claim() {
  hasTarget = true;
  co_await WaitSeconds(ClaimSeconds);
  targetRoutine = {};
  hasTarget = false;
  followedBy = -1;
}

// ---- The app in the background ----

void SyncPlayer::OnApplicationPause(bool paused) {
  if (!paused || !IsMine() || hasQuit) return;
  auto* gm = core::GameManager::Instance(app());
  if (gm == nullptr || gm->IsOfflineMode || gm->privateRoom || gm->ShowingAds) return;
  auto& service = room::RoomService::Of(app());
  service.LeaveRoom(false);
  hasQuit = true;
  // Sends the leave message before the app is suspended, as no later frame may come to do it.
  service.SendAllOutgoingCommands();
}

EGRESS_REGISTER_COMPONENT(SyncPlayer) {
  fields.Field("anchorOffset", &SyncPlayer::anchorOffset, 0, 10)
      .Field("damageSound", &SyncPlayer::damageSound, SoundGroupName)
      .Field("hurtAudio", &SyncPlayer::hurtAudio, SoundGroupName);
}

}  // namespace egress::player
