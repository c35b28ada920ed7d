/*
 * Ties one item in a level to the room that its players share. The kind tables say whether a kind
 * has a shared flag or counter and whether it goes for everybody. TakeOnce, CountPickUp and
 * SetFlag send conditional writes to the room and report success through a callback, so a return
 * of true means only that a request went out, or that no room was needed. None of them removes the
 * item: the caller does that with destroyObj or DeSpawn.
 */
#include "world/PickUpItem.h"

#include "platform/engine/App.h"
#include "platform/pool/ObjectPool.h"
#include "platform/render/Outline.h"
#include "platform/room/NetworkView.h"
#include "platform/room/RoomCounter.h"
#include "platform/room/RoomService.h"
#include "world/ItemBehaviour.h"

namespace egress::world {

std::string_view PickUpItem::Name(State kind) {
  for (const auto& [name, value] : EnumNames<State>::items)
    if (value == kind) return name;
  return {};
}

// Matches the whole name, case included: "kitty" gives a kind, "Kitty" gives nullopt.
std::optional<PickUpItem::State> PickUpItem::Parse(std::string_view name) {
  for (const auto& [n, value] : EnumNames<State>::items)
    if (n == name) return value;
  return std::nullopt;
}

PickUpItem::Shared PickUpItem::SharedAs(State kind) {
  switch (kind) {
    case State::RedKey:
    case State::BlueKey:
    case State::GreenKey:
    case State::IronKey:
    case State::IdCard:
    case State::Fuel:
    case State::CrowBar:
    case State::Generator:
    case State::FuseBox:
      return Shared::Flag;
    case State::Fuse:
    case State::Toy:
      return Shared::Counter;
    // Kinds that land here, such as MedKit or Pistol, make both CountPickUp and SetFlag return
    // false before anything is sent.
    default:
      return Shared::None;
  }
}

// Independent of SharedAs: Fuse has a counter and goes for everybody, CrowBar has a flag but is
// not listed, and WoodenPlanks is listed without any shared progress.
bool PickUpItem::GoesForAll(State kind) {
  switch (kind) {
    case State::Fuse:
    case State::Toy:
    case State::IdCard:
    case State::WoodenPlanks:
    case State::kitty:
    case State::Pistol:
    case State::AssaultRifle:
    case State::Shotgun:
      return true;
    default:
      return false;
  }
}

void PickUpItem::Awake() {
  highlight = GetComponent<Outline>();
  view_ = GetComponent<room::NetworkView>();
  // Anyone in the room may take an item; the room stamps who did.
  if (view_ != nullptr) view_->Accept(this, "RPC_Destroy", &PickUpItem::RPC_Destroy);
}

void PickUpItem::destroyObj() {
  if (view_ == nullptr) {
    log().Warning("'" + gameObject().Path() + "' has no network view: removed on this device only");
    RPC_Destroy();
    return;
  }
  view_->Rpc("RPC_Destroy", room::RpcTarget::ToAllBuffered);
}

void PickUpItem::RPC_Destroy() {
  // Hiding comes first, so the item disappears on each peer that gets the call, including those
  // that leave the removal to the master or the owner.
  gameObject().SetActive(false);
  auto& service = room::RoomService::Of(app());
  if (view_ == nullptr || !service.InRoom()) return;
  if (service.IsMasterClient() || view_->IsMine()) service.Destroy(gameObject());
}

void PickUpItem::DeSpawn() {
  if (junkSpawner) app().Destroy(junkSpawner.Get());
  app().Service<ObjectPool>().Despawn(&gameObject());
}

// In scene "Level0", view 12 gives "Taken/Level0/12"; if it was made during the game with "Toy3"
// as its first data, "Taken/Level0/12/Toy3". An item without a view uses its object path, so such
// items need paths that differ within a scene and match on every device.
std::string PickUpItem::ClaimKey() const {
  std::string where = app().scenes().GetActiveScene().name + "/";
  std::string key =
      "Taken/" + where + (view_ ? std::to_string(view_->ViewId()) : gameObject().Path());
  if (view_ && !view_->IsSceneView()) {
    const room::Value::Array& data = view_->InstantiationData();
    if (!data.empty() && data[0].Type() == room::ValueType::String) key += "/" + data[0].AsString();
  }
  return key;
}

bool PickUpItem::TakeOnce(Component& owner, std::function<void()> won) {
  auto& service = room::RoomService::Of(app());
  const room::RoomInfo* current = service.CurrentRoom();
  // Outside a room nobody competes for the item, so `won` has already run when this returns.
  if (current == nullptr) {
    if (won) won();
    return true;
  }
  std::string key = ClaimKey();
  // Only spares a pointless write: this device's copy of the properties may lag, and the
  // conditional write below is what decides between two takers.
  if (room::GetValue(current->CustomProperties(), key).Type() != room::ValueType::Null) {
    log().Info("'" + gameObject().Path() + "' is taken already");
    return false;
  }
  std::weak_ptr<Component> alive = owner.weak_from_this();
  // The second list holds the expected values: the write applies only while the key is still
  // absent. The answer comes later, so the weak pointer is checked before `won` touches an owner
  // that may be gone.
  return service.SetRoomProperties(
      {{key, room::Value(true)}}, {{key, room::Value()}},
      [alive, won = std::move(won)](const room::PropertyWriteResult& r) {
        if (r.Applied() && !alive.expired() && won) won();
      });
}

bool PickUpItem::CountPickUp(Component& owner, std::function<void(int32_t count)> won) {
  if (SharedAs(item) != Shared::Counter) return false;
  return room::ClaimAndIncrementRoomProperty(
      owner, ClaimKey(), std::string(Name(item)), 1,
      [won = std::move(won)](const room::IncrementResult& r) {
        if (r.applied && won) won(r.value);
      });
}

bool PickUpItem::SetFlag(Component& owner, std::function<void()> won) {
  auto& service = room::RoomService::Of(app());
  const room::RoomInfo* current = service.CurrentRoom();
  if (SharedAs(item) != Shared::Flag || current == nullptr) return false;
  std::string key(Name(item));
  const room::Value& was = room::GetValue(current->CustomProperties(), key);
  if (was.AsBool()) return false;
  std::weak_ptr<Component> alive = owner.weak_from_this();
  // Expects the value just read, absent or false. If another player's write lands in between, the
  // comparison fails and `won` does not run here.
  return service.SetRoomProperties(
      {{key, room::Value(true)}}, {{key, was}},
      [alive, won = std::move(won)](const room::PropertyWriteResult& r) {
        if (r.Applied() && !alive.expired() && won) won();
      });
}

void PickUpItem::OnCollisionEnter(const physics::Collision& collision) {
  if (parented) return;
  // When StickToHit returns false, `parented` stays false and the next collision tries again.
  parented = StickToHit(gameObject(), collision, true);
}

void PickUpItem::OnTriggerEnter(physics::Collider& other) {
  OutlineOnEnter(*this, highlight.Get(), other);
}

void PickUpItem::OnTriggerExit(physics::Collider& other) {
  OutlineOnExit(highlight.Get(), other);
}

EGRESS_REGISTER_COMPONENT(PickUpItem) {
  fields.Field("item", &PickUpItem::item)
      .Field("parented", &PickUpItem::parented)
      .Field("junkSpawner", &PickUpItem::junkSpawner);
}

}  // namespace egress::world
