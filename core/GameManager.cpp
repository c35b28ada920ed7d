#include "core/GameManager.h"

#include "core/PreferenceKeys.h"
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
      .Field("junkNo", &GameManager::junkNo)
      .Field("_enemyAISpeed", &GameManager::_enemyAISpeed)
      .Field("_playerSpeed", &GameManager::_playerSpeed)
      .Field("_enemySpeed", &GameManager::_enemySpeed)
      .Field("_noOfEnemies", &GameManager::_noOfEnemies)
      .Field("_noOfCoins", &GameManager::_noOfCoins)
      .Field("_maxPlayers", &GameManager::_maxPlayers, 1, 64)
      .Field("_noOfStonesToSpawn", &GameManager::_noOfStonesToSpawn)
      .Field("_countDownTime", &GameManager::_countDownTime, 0, 3600)
      .Field("_noOfStonesToReward", &GameManager::_noOfStonesToReward)
      .Field("_noOfStonesAtStart", &GameManager::_noOfStonesAtStart)
      .Field("_iosVersionCode", &GameManager::_iosVersionCode)
      .Field("_androidVersionCode", &GameManager::_androidVersionCode)
      .Field("_enableEnemies", &GameManager::_enableEnemies)
      .Field("_enableTutorial", &GameManager::_enableTutorial)
      .Field("_enableBannerAds", &GameManager::_enableBannerAds)
      .Field("_enableThirdEnemy", &GameManager::_enableThirdEnemy)
      .Field("_enableRewardedAds", &GameManager::_enableRewardedAds)
      .Field("_enableAllPatrolWaypoints", &GameManager::_enableAllPatrolWaypoints)
      .Field("_spawnExtraKeys", &GameManager::_spawnExtraKeys)
      .Field("_countDownEnabled", &GameManager::_countDownEnabled)
      .Field("_showInterstitialAtStart", &GameManager::_showInterstitialAtStart)
      .Field("_enableNativeRating", &GameManager::_enableNativeRating)
      .Field("_patrolSpeed", &GameManager::_patrolSpeed)
      .Field("_enableLevelManager", &GameManager::_enableLevelManager)
      .Field("_enablePauseMenuAds", &GameManager::_enablePauseMenuAds)
      .Field("_enableDeathInterstitialAds", &GameManager::_enableDeathInterstitialAds)
      .Field("_isAccessible", &GameManager::_isAccessible)
      .Field("_bacteriaPatrolSpeed", &GameManager::_bacteriaPatrolSpeed)
      .Field("_bacteriaEnemyAISpeed", &GameManager::_bacteriaEnemyAISpeed)
      .Field("_skinStealerPatrolSpeed", &GameManager::_skinStealerPatrolSpeed)
      .Field("_skinStealerEnemyAISpeed", &GameManager::_skinStealerEnemyAISpeed)
      .Field("_partyGoerPatrolSpeed", &GameManager::_partyGoerPatrolSpeed)
      .Field("_partyGoerEnemyAISpeed", &GameManager::_partyGoerEnemyAISpeed);
}

}  // namespace egress::core
