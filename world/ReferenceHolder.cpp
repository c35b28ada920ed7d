#include "world/ReferenceHolder.h"

#include "core/GameManager.h"
#include "core/LevelTable.h"
#include "core/PreferenceKeys.h"
#include "net/RoomKeys.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/App.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/physics/BoxCollider.h"
#include "platform/room/RoomService.h"
#include "platform/ui/Text.h"

namespace egress::world {

namespace {
// A drawn point whose closest point on the volume is this near lies inside it.
constexpr float InsideSquaredDistance = 1e-10f;
constexpr double NotificationSeconds = 2.0;
// A sliver of a volume turned across its bounds could keep the search going for ever;
// past this many draws the volume's centre serves.
constexpr int MaxSpawnDraws = 100000;
}  // namespace

void ReferenceHolder::Awake() {
  core::GameManager::Instance(app())->ReferenceHolder = this;
}

void ReferenceHolder::Start() {
  StartRoutine(LevelStart());
}

Routine ReferenceHolder::LevelStart() {
  auto& service = room::RoomService::Of(app());
  co_await WaitUntil([&service] { return service.InRoom() && service.IsConnected(); });
  if (!service.IsMasterClient()) co_return;
  // Random matchmaking finds a room by its level number, so the room keeps the number of
  // the level it now plays (after an exit, the next one's).
  auto* gm = core::GameManager::Instance(app());
  int current = gm->GetRoomPropertyInt(net::roomkeys::Scene);
  int level =
      core::LevelTable::Of(app()).LevelNumberOf(app().scenes().GetActiveScene().name, current);
  if (level >= 0 && level != current)
    service.SetRoomProperties({{net::roomkeys::Scene, room::Value(int32_t{level})}});
}

// The level table names the room property that picks the spawn area of a level with
// several ("ExitLevel0" in "Level0", so that players start far from the open exit).
physics::BoxCollider* ReferenceHolder::PlayerSpawnArea() const {
  size_t index = 0;
  const core::LevelRow* row =
      core::LevelTable::Of(app()).Find(app().scenes().GetActiveScene().name);
  if (row != nullptr && !row->spawnAreaProperty.empty()) {
    index = static_cast<size_t>(std::max(
        0, core::GameManager::Instance(app())->GetRoomPropertyInt(row->spawnAreaProperty)));
  }
  return index < SpawnAreas.size() ? SpawnAreas[index].Get() : nullptr;
}

Vector3 ReferenceHolder::GetPlayerSpawnPoint() {
  physics::BoxCollider* area = PlayerSpawnArea();
  if (area == nullptr) {
    log().Error("The level has no player spawn area");
    return transform().position();
  }
  return GetSpawnPoint(*area);
}

Vector3 ReferenceHolder::GetWaitingAreaSpawnPoint() {
  if (!WaitingArea) {
    log().Error("The level has no waiting area");
    return transform().position();
  }
  return GetSpawnPoint(*WaitingArea);
}

Vector3 ReferenceHolder::GetAIRespawnSpawnPoint() {
  if (EnemyRespawnArea.empty()) {
    log().Error("The level has no enemy respawn area");
    return transform().position();
  }
  int index = app().random().Range(0, static_cast<int>(EnemyRespawnArea.size()));
  physics::BoxCollider* area = EnemyRespawnArea[static_cast<size_t>(index)].Get();
  return area ? GetSpawnPoint(*area) : transform().position();
}

Vector3 ReferenceHolder::GetSpawnPoint(physics::BoxCollider& volume) {
  // The bounds of a turned box are larger than the box, so some draws miss; each draw is
  // independent and the search goes on until one lands inside.
  Bounds bounds = volume.bounds();
  Random& random = app().random();
  for (int draw = 0; draw < MaxSpawnDraws; ++draw) {
    Vector3 lo = bounds.Min(), hi = bounds.Max();
    Vector3 candidate{random.Range(lo.x, hi.x), random.Range(lo.y, hi.y), random.Range(lo.z, hi.z)};
    Vector3 closest = volume.ClosestPoint(candidate);
    if ((closest - candidate).SqrMagnitude() < InsideSquaredDistance) return candidate;
    log().Info("Out of the collider! Looking for other point...");
  }
  log().Error("No point found inside the spawn volume '" + volume.gameObject().Path() + "'");
  return bounds.center;
}

void ReferenceHolder::ShowNoti(const std::string& text) {
  if (canEscape || !NotiText) return;
  NotiText->gameObject().SetActive(true);
  NotiText->text = text;
  if (turnOffTextRoutine) StopRoutine(turnOffTextRoutine);
  turnOffTextRoutine = StartRoutine(HideNotiAfter(NotificationSeconds));
}

Routine ReferenceHolder::HideNotiAfter(double seconds) {
  co_await WaitSeconds(seconds);
  if (NotiText) NotiText->gameObject().SetActive(false);
  turnOffTextRoutine = {};
}

void ReferenceHolder::ShowEscapeNoti(const std::string& text) {
  canEscape = true;
  if (!NotiText) return;
  NotiText->gameObject().SetActive(true);
  NotiText->text = text;
}

void ReferenceHolder::RestartMusic() {
  if (!musicSrc) return;
  musicSrc->Stop();
  musicSrc->Play();
}

void ReferenceHolder::OnEventReceived(uint8_t code, const room::Value& payload, int32_t sender) {
  if (code != net::events::Report || payload.Type() != room::ValueType::Array) return;
  // The exit broadcast shares this code with a payload of one bool; only [int, string] is
  // a complaint.
  const room::Value::Array& items = payload.AsArray();
  if (items.size() < 2 || items[0].Type() != room::ValueType::Int ||
      items[1].Type() != room::ValueType::String)
    return;
  auto& service = room::RoomService::Of(app());
  const room::Player* local = service.LocalPlayer();
  if (local == nullptr || items[0].AsInt() != local->actorNumber) return;
  log().Info("Received Complaint");
  // The reporter is who the room says sent the event: the name in the payload is the
  // sender's own claim, and one peer could complain under any number of names.
  const room::RoomInfo* current = service.CurrentRoom();
  const room::Player* reporter = current ? current->Find(sender) : nullptr;
  if (reporter == nullptr || reporter->userId.empty()) {
    log().Warning("Complaint from actor " + std::to_string(sender) +
                  ", who is not in the room, not counted");
    return;
  }
  CountComplaint(reporter->userId);
}

// One reporter's repeated complaints count once in a row; reporters are told apart by
// their user id.
void ReferenceHolder::CountComplaint(const std::string& reporterId) {
  prefs::PreferenceStore& store = app().prefs();
  namespace keys = core::preferences;
  if (reporterId == keys::LastReport.Load(store)) return;
  keys::ReportCount.Save(store, keys::ReportCount.Load(store) + 1);
  keys::ShowWarning.Save(store, true);
  keys::LastReport.Save(store, reporterId);
}

EGRESS_REGISTER_COMPONENT(ReferenceHolder) {
  fields.Field("wayPoints", &ReferenceHolder::wayPoints)
      .Field("SpawnAreas", &ReferenceHolder::SpawnAreas)
      .Field("WaitingArea", &ReferenceHolder::WaitingArea)
      .Field("EnemyRespawnArea", &ReferenceHolder::EnemyRespawnArea)
      .Field("enemySpawnPoint", &ReferenceHolder::enemySpawnPoint)
      .Field("NotiText", &ReferenceHolder::NotiText)
      .Field("enableEnemies", &ReferenceHolder::enableEnemies)
      .Field("weaponUI", &ReferenceHolder::weaponUI)
      .Field("stoneUI", &ReferenceHolder::stoneUI)
      .Field("hideMenu", &ReferenceHolder::hideMenu)
      .Field("GameOverUi", &ReferenceHolder::GameOverUi)
      .Field("ammoText", &ReferenceHolder::ammoText)
      .Field("stoneText", &ReferenceHolder::stoneText)
      .Field("inventoryText", &ReferenceHolder::inventoryText)
      .Field("helpMsgTxt", &ReferenceHolder::helpMsgTxt)
      .Field("aimTransform", &ReferenceHolder::aimTransform)
      .Field("_dangerIndicator", &ReferenceHolder::_dangerIndicator)
      .Field("musicSrc", &ReferenceHolder::musicSrc);
}

}  // namespace egress::world
