#include "world/AvatarNetworkLink.h"

#include <cmath>

#include "platform/character/CharacterLocomotion.h"
#include "platform/character/Health.h"
#include "platform/engine/App.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/input/KeyToggle.h"
#include "platform/physics/Collider.h"
#include "platform/room/NetworkView.h"
#include "platform/room/RoomService.h"

namespace egress::world {

room::NetworkView* AvatarNetworkLink::View() const {
  return GetComponent<room::NetworkView>();
}

bool AvatarNetworkLink::IsMine() const {
  room::NetworkView* view = View();
  return view == nullptr || view->IsMine();
}

double AvatarNetworkLink::SharedTime() const {
  return room::RoomService::Of(app()).ServerTime();
}

void AvatarNetworkLink::Awake() {
  room::NetworkView* view = View();
  if (view == nullptr) {
    log().Error("AvatarNetworkLink needs a NetworkView on '" + gameObject().name() + "'");
    return;
  }
  view->Observe(*this, [this](room::ViewStream& stream) { Serialize(stream); });
  // Only the device that runs the body reports what happened to it (the owner of an avatar,
  // the master for a monster); a call from anyone else is refused.
  view->AcceptFromController(*this, "RPC_CharacterReport", [this](const room::RpcContext& call) {
    const room::Value::Array& a = call.Args();
    static const room::Value none;
    auto at = [&a](size_t i) -> const room::Value& { return i < a.size() ? a[i] : none; };
    RPC_CharacterReport(at(0).AsInt(), at(1).AsFloat(), at(2).AsFloat(), at(3).AsVector3(),
                        at(4).AsVector3(), at(5).AsQuaternion(), at(6).AsInt());
  });
  view->Accept(*this, "RPC_ShotHit", [this](const room::RpcContext& call) { ReceiveShot(call); });
}

bool AvatarNetworkLink::RelayDamage(float amount, Vector3 position, Vector3 force) {
  if (!takesShots) return true;
  if (IsMine()) return false;
  if (room::NetworkView* view = View())
    view->RpcTo("RPC_ShotHit", view->ControllerActorNumber(),
                {room::Value(amount), room::Value(position), room::Value(force)});
  return true;
}

// On the device that runs the body: a shot of a player of the room, of a damage one shot
// can deal.
void AvatarNetworkLink::ReceiveShot(const room::RpcContext& call) {
  std::string from =
      "RPC_ShotHit on '" + gameObject().name() + "' from actor " + std::to_string(call.Sender());
  const room::RoomInfo* current = room::RoomService::Of(app()).CurrentRoom();
  if (!takesShots || !IsMine() || current == nullptr || current->Find(call.Sender()) == nullptr) {
    log().Warning(from + ": not a shot this device decides, refused");
    return;
  }
  const auto& a = call.Args();
  if (a.size() != 3 || a[0].Type() != room::ValueType::Float ||
      a[1].Type() != room::ValueType::Vector3 || a[2].Type() != room::ValueType::Vector3) {
    log().Warning(from + " without a damage, a point and a force, refused");
    return;
  }
  float amount = a[0].AsFloat();
  if (!(amount > 0 && amount <= maxShotDamage) || !a[1].AsVector3().IsFinite() ||
      !a[2].AsVector3().IsFinite()) {
    log().Warning(from + ": a damage outside (0, " + std::to_string(maxShotDamage) +
                  "] or a point that is not finite, refused");
    return;
  }
  if (auto* health = GetComponent<character::Health>())
    health->Damage(amount, a[1].AsVector3(), a[2].AsVector3(), nullptr);
}

void AvatarNetworkLink::Start() {
  if (IsMine()) return;
  if (auto* locomotion = GetComponent<character::CharacterLocomotion>())
    locomotion->set_enabled(false);
  // The scanner and outliner zones travel with the local player only: another player's
  // copy must neither spawn junk here nor light up what it walks past.
  for (auto* zone : gameObject().GetComponentsInChildren<physics::Collider>(true)) {
    const GameObject& o = zone->gameObject();
    bool local = o.CompareTag(LocalPlayerZoneTags[0]) || o.CompareTag(LocalPlayerZoneTags[1]);
    if (zone->isTrigger() && local) zone->set_enabled(false);
  }
  // This device's keys switch its own player's things only (the lamp).
  for (auto* toggle : gameObject().GetComponentsInChildren<input::KeyToggle>(true))
    toggle->set_enabled(false);
}

void AvatarNetworkLink::SendSample(const character::TransformSample& sample) {
  latest_ = sample;
  hasSample_ = true;
  teleportPending_ = teleportPending_ || sample.teleport;
}

// Stream layout: time (double), position, rotation, teleport (bool).
void AvatarNetworkLink::Serialize(room::ViewStream& stream) {
  if (stream.IsWriting()) {
    if (!hasSample_) return;
    stream.Send(room::Value(latest_.time));
    stream.Send(room::Value(latest_.position));
    stream.Send(room::Value(latest_.rotation));
    stream.Send(room::Value(teleportPending_));
    teleportPending_ = false;
    return;
  }
  if (stream.Count() < 4) return;  // a peer's stream of another shape is ignored
  character::TransformSample sample;
  sample.time = stream.Receive().AsDouble();
  sample.position = stream.Receive().AsVector3();
  sample.rotation = stream.Receive().AsQuaternion();
  sample.teleport = stream.Receive().AsBool();
  if (auto* follower = GetComponent<character::NetworkedTransform>())
    follower->ReceiveSample(sample);
}

void AvatarNetworkLink::RelayCharacterReport(const character::CharacterReport& report) {
  room::NetworkView* view = View();
  if (view == nullptr) return;
  int32_t attacker = 0;
  if (report.attacker)
    if (auto* attackerView = report.attacker->GetComponent<room::NetworkView>())
      attacker = attackerView->ViewId();
  view->Rpc("RPC_CharacterReport", room::RpcTarget::ToOthers,
            {room::Value(static_cast<int32_t>(report.kind)), room::Value(report.amount),
             room::Value(report.health), room::Value(report.position), room::Value(report.force),
             room::Value(report.rotation), room::Value(attacker)});
}

void AvatarNetworkLink::RPC_CharacterReport(int32_t kind, float amount, float health,
                                            Vector3 position, Vector3 force, Quaternion rotation,
                                            int32_t attackerView) {
  character::CharacterReport report;
  report.kind = static_cast<character::CharacterReport::Kind>(kind);
  report.amount = amount;
  report.health = health;
  report.position = position;
  report.force = force;
  report.rotation = rotation;
  if (room::NetworkView* attacker = room::RoomService::Of(app()).FindView(attackerView))
    report.attacker = &attacker->gameObject();
  // The kit refuses reports of an unknown kind or with values that are not finite.
  character::ReceiveCharacterReport(gameObject(), report);
}

EGRESS_REGISTER_COMPONENT(AvatarNetworkLink) {
  fields.Field("takesShots", &AvatarNetworkLink::takesShots)
      .Field("maxShotDamage", &AvatarNetworkLink::maxShotDamage, 0.001, 100000);
}

}  // namespace egress::world
