/*
 * Runs a door as a small state machine made of isOpen, isDoorOperating and one remembered wish.
 * Taps and enemies enter through OpenDoorEvent, which tells the other peers and then calls
 * OpenDoor, the same entry that received states use. OpenDoor starts a swing, the tween's
 * completion calls SetDoorStatus, and that applies any wish that arrived meanwhile. The navigation
 * gate is derived from these states and the lock each frame.
 */
#include "world/DoorHandler.h"

#include "core/GameManager.h"
#include "net/RoomKeys.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/SoundNames.h"
#include "platform/engine/App.h"
#include "platform/nav/NavMeshGate.h"
#include "platform/physics/Collider.h"
#include "platform/render/OcclusionPortal.h"
#include "platform/render/Outline.h"
#include "platform/room/RoomService.h"
#include "platform/tween/Tweens.h"
#include "world/ItemBehaviour.h"

namespace egress::world {

std::string_view DoorHandler::KeyOf(DoorType kind) {
  switch (kind) {
    case DoorType::RedDoor:
      return "RedKey";
    case DoorType::BlueDoor:
      return "BlueKey";
    case DoorType::GreenDoor:
      return "GreenKey";
    case DoorType::IronDoor:
      return "IronKey";
    default:
      // An empty name means that no key is involved, which IsDoorLocked reads as unlocked.
      return {};
  }
}

void DoorHandler::Awake() {
  // The door's solid is its first collider that is not a trigger (its trigger volume, if
  // on the same object, only reports).
  for (auto* c : gameObject().GetComponents<physics::Collider>())
    if (!c->isTrigger()) {
      collider = c;
      break;
    }
  source = GetComponent<AudioSource>();
  highlight = GetComponent<Outline>();
  gate_ = gameObject().GetComponentInParent<nav::NavMeshGate>(true);
  SyncGate();
}

void DoorHandler::Update() {
  SyncGate();
}

// A key taken or a switch flipped unlocks a door without telling it, so the gate is
// brought up to date every frame (a comparison when nothing changed).
void DoorHandler::SyncGate() {
  if (!gate_) return;
  using nav::NavGateState;
  NavGateState state;
  // The order matters: a moving or open door counts as passable before its lock is looked at, so a
  // door that is closing stays Open to navigation until the swing ends.
  if (isOpen || isDoorOperating)
    state = NavGateState::Open;
  else if (!IsDoor || IsDoorLocked())
    state = NavGateState::Blocked;
  else if (doorType == DoorType::Closed)
    state = NavGateState::Barred;  // enemies open it, a player's tap does not
  else
    state = NavGateState::Closed;
  gate_->SetState(state);
}

bool DoorHandler::IsDoorLocked(DoorType kind) const {
  std::string_view key = KeyOf(kind);
  if (key.empty()) return false;
  // A RedDoor, for example, stays locked until the room boolean "RedKey" is true.
  return !core::GameManager::Instance(app())->GetRoomPropertyBool(std::string(key));
}

void DoorHandler::OpenDoorEvent(bool isAi) {
  if (isDoorOperating) return;
  // The event carries the wanted state, not a toggle, so a peer whose door already stands that way
  // does nothing.
  room::RoomService::Of(app()).RaiseEvent(net::events::DoorOperated,
                                          room::Value::Array{doorID, !isOpen, isAi},
                                          room::EventReceivers::Others);
  OpenDoor(!isOpen, isAi);
}

bool DoorHandler::WouldMove(bool open, bool val, bool isAi) const {
  // Asking for the present state moves nothing, so past this line an open door is being asked to
  // close and a shut one to open.
  if (val == open) return false;
  // An enemy never closes a door; a door that may not be closed stays open.
  return !open || (!isAi && CanCloseDoor);
}

void DoorHandler::OpenDoor(bool val, bool IsAi) {
  if (isDoorOperating) {
    // Another peer's wish that arrives during the swing; the last one counts.
    wanted_ = Wanted{val, IsAi};
    return;
  }
  if (!WouldMove(isOpen, val, IsAi)) return;
  if (!isOpen)
    RPC_OpenDoor();
  else
    RPC_CloseDoor();
}

bool DoorHandler::EndState() const {
  // During a swing isOpen still holds the starting state, so the swing ends at its opposite. A
  // door that is opening with a player's close kept for later gives false if it may be closed, and
  // true if it may not.
  bool end = isDoorOperating ? !isOpen : isOpen;
  if (wanted_ && WouldMove(end, wanted_->val, wanted_->isAi)) end = wanted_->val;
  return end;
}

void DoorHandler::SetPortal(bool open) {
  if (!IsDoor) return;
  if (auto* portal = GetComponentInChildren<OcclusionPortal>(true)) portal->open = open;
}

void DoorHandler::Swing(float degrees, bool opening) {
  // Blocks further swings until SetDoorStatus clears it; two tweens at once would add up their
  // angles.
  isDoorOperating = true;
  app()
      .Service<Tweens>()
      .RotateAroundLocalAxis(transform(), rotationDir, degrees, duration)
      .OnComplete([self = Ref<DoorHandler>(this), opening] {
        // The door may be destroyed before the tween completes, so the reference is tested first.
        if (!self) return;
        // The portal opens before the leaf moves but shuts only after it is home, so what lies
        // behind is not culled while a gap still shows.
        if (!opening) self->SetPortal(false);
        self->SetDoorStatus(opening);
      });
}

void DoorHandler::RPC_OpenDoor() {
  if (isDoorOperating || isOpen) return;
  SetPortal(true);
  if (collider) collider->set_isTrigger(true);  // players and enemies pass the moving door
  Swing(targetRotation, true);
  OpenSound();
}

void DoorHandler::RPC_CloseDoor() {
  if (isDoorOperating || !isOpen) return;
  // The leaf is solid again from the first moment of closing, whereas it becomes passable as soon
  // as opening starts.
  if (collider) collider->set_isTrigger(false);
  Swing(-targetRotation, false);
  CloseSound();
}

void DoorHandler::SetDoorStatus(bool open) {
  isOpen = open;
  // Cleared before EndOfSwing, because OpenDoor would otherwise store the wish again instead of
  // acting on it.
  isDoorOperating = false;
  if (!open && collider) collider->set_isTrigger(false);
  EndOfSwing();
}

void DoorHandler::EndOfSwing() {
  if (!wanted_) return;
  Wanted w = *wanted_;
  // Emptied before the call, so the swing it may start does not find the same wish at its own end.
  wanted_.reset();
  OpenDoor(w.val, w.isAi);
}

void DoorHandler::SyncDoor() {
  if (isDoorOperating || isOpen) return;
  SetPortal(true);
  transform().Rotate(Vector3::Up(), targetRotation);
  isOpen = true;
  if (collider) collider->set_isTrigger(true);
  isDoorOperating = false;
}

void DoorHandler::PlayLockedSound() {
  if (source) source->PlayOneShot(doorLocked, 1);
}

void DoorHandler::OpenSound() {
  if (source) source->PlayOneShot(doorOpen, 1);
}

void DoorHandler::CloseSound() {
  if (source) source->PlayOneShot(doorClose, 1);
}

void DoorHandler::OnTriggerEnter(physics::Collider& other) {
  OutlineOnEnter(*this, highlight.Get(), other);
  if (!other.gameObject().CompareTag("EnemyAI")) return;
  // OpenDoorEvent toggles, so an open door must be turned away here. The lock is tested here too,
  // since neither OpenDoorEvent nor OpenDoor looks at it.
  if (!IsDoor || isOpen || isDoorOperating || IsDoorLocked()) return;
  // Only the master client acts, so an enemy seen entering on several peers raises one event.
  if (room::RoomService::Of(app()).IsMasterClient()) OpenDoorEvent(true);
}

void DoorHandler::OnTriggerExit(physics::Collider& other) {
  OutlineOnExit(highlight.Get(), other);
}

EGRESS_REGISTER_COMPONENT(DoorHandler) {
  fields.Field("doorType", &DoorHandler::doorType)
      .Field("targetRotation", &DoorHandler::targetRotation, -360, 360)
      .Field("duration", &DoorHandler::duration, 0, 10)
      .Field("rotationDir", &DoorHandler::rotationDir)
      .Field("CanCloseDoor", &DoorHandler::CanCloseDoor)
      .Field("IsDoor", &DoorHandler::IsDoor)
      .Field("doorOpen", &DoorHandler::doorOpen, ClipName)
      .Field("doorClose", &DoorHandler::doorClose, ClipName)
      .Field("doorLocked", &DoorHandler::doorLocked, ClipName);
}

}  // namespace egress::world
