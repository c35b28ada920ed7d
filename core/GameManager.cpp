#include "core/GameManager.h"

#include "core/PreferenceKeys.h"
#include "core/Tunables.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/room/RoomService.h"

namespace egress::core {

namespace {
// The class-wide events live with the device, like everything else of one run.
struct GameManagerEvents {
  explicit GameManagerEvents(App&) {}
  Event<Vector3> setAiTarget;
  Event<int> coinCollected;
};

GameManagerEvents& Events(App& app) {
  return app.Service<GameManagerEvents>();
}
GameManagerEvents& Events() {
  return Events(*App::Current());
}

// Devices with less memory than this run at the lowest graphics quality.
constexpr int LowMemoryMB = 2000;
// Complaints that ban the player for the next run, and how many runs the counter then lasts.
constexpr int ComplaintsForBan = 5;
constexpr int BanRuns = 5;
}  // namespace

namespace {
const room::Value& RoomValue(App& app, const std::string& key) {
  static const room::Value none;
  const room::RoomInfo* current = room::RoomService::Of(app).CurrentRoom();
  return current ? room::GetValue(current->CustomProperties(), key) : none;
}
}  // namespace

float GameManager::GetRoomPropertyFloat(const std::string& key) const {
  return RoomValue(app(), key).AsFloat();
}
bool GameManager::GetRoomPropertyBool(const std::string& key) const {
  return RoomValue(app(), key).AsBool();
}
int GameManager::GetRoomPropertyInt(const std::string& key) const {
  return RoomValue(app(), key).AsInt();
}
double GameManager::GetRoomPropertyDouble(const std::string& key) const {
  return RoomValue(app(), key).AsDouble();
}

void GameManager::SetPropertyInt(int value, const std::string& key) {
  room::RoomService::Of(app()).SetRoomProperties({{key, int32_t{value}}});
}
void GameManager::SetPropertyBool(bool value, const std::string& key) {
  room::RoomService::Of(app()).SetRoomProperties({{key, value}});
}
void GameManager::SetPlayerPropertyInt(int value, const std::string& key) {
  room::RoomService::Of(app()).SetPlayerProperties({{key, int32_t{value}}});
}
void GameManager::SetPlayerPropertyBool(bool value, const std::string& key) {
  room::RoomService::Of(app()).SetPlayerProperties({{key, value}});
}
void GameManager::SetPlayerPropertyString(const std::string& value, const std::string& key) {
  room::RoomService::Of(app()).SetPlayerProperties({{key, value}});
}

Event<Vector3>& GameManager::SetAiTarget() {
  return Events().setAiTarget;
}
Event<int>& GameManager::OnCoinCollected() {
  return Events().coinCollected;
}

void GameManager::AddCoins(int amount) {
  // Outside every device's frames there is nobody to tell: the amount is lost, as when
  // nothing listens.
  App* device = App::Current();
  if (device == nullptr) return;
  Event<int>& event = Events(*device).coinCollected;
  if (event.HasSubscribers()) event.Raise(amount);
}

void GameManager::Awake() {
  RegisterInstance();
}

void GameManager::Start() {
  if (!IsRegisteredInstance()) return;
  IsRemoteConfigInitialized = false;
  log().SetEnabled(false);
  Device& device = app().device();
  device.targetFrameRate = 60;
  if (device.SystemMemoryMB() < LowMemoryMB) device.qualityLevel = 0;
  device.sleepTimeout = SleepTimeoutNeverSleep;
  BanBookkeeping();
}

// A ban applies to the one run that starts after the fifth counted complaint.
void GameManager::BanBookkeeping() {
  prefs::PreferenceStore& store = app().prefs();
  int banned = preferences::Banned.Load(store);
  preferences::Banned.Save(store, banned > 0 ? banned - 1 : 0);
  if (preferences::ReportCount.Load(store) >= ComplaintsForBan) {
    IsBanned = true;
    preferences::Banned.Save(store, BanRuns);
    preferences::ReportCount.Save(store, 0);
  }
}

// Scene files may set the run's flags and the tunables.
EGRESS_REGISTER_COMPONENT(GameManager) {
  fields.Field("ghostMode", &GameManager::ghostMode)
      .Field("IsOfflineMode", &GameManager::IsOfflineMode)
      .Field("tutorialMode", &GameManager::tutorialMode)
      .Field("enemyAiSpeed", &GameManager::enemyAiSpeed)
      .Field("enemyNos", &GameManager::enemyNos)
      .Field("hearingDistance", &GameManager::hearingDistance)
      .Field("skin", &GameManager::skin)
      .Field("junkNo", &GameManager::junkNo);
  // The tunables, held to the same ranges as the values fetched for them.
  for (const Tunable& t : Tunables) {
    std::visit(
        [&fields, &t](auto member) {
          if (t.range)
            fields.Field(std::string(t.fieldName), member, t.range->min, t.range->max);
          else
            fields.Field(std::string(t.fieldName), member);
        },
        t.field);
  }
}

}  // namespace egress::core
