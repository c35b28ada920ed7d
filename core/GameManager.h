#pragma once

#include <string>
#include <vector>

#include "core/Singleton.h"
#include "platform/engine/Event.h"
#include "platform/math/Vector3.h"

namespace egress::world {
class ReferenceHolder;
}

namespace egress::core {

// The state of one run of the application: the flags of the chosen way of playing, the
// tunables that remote configuration overwrites, the counters of the running game, the
// muted and blocked players, the ban state and the registry of the level now loaded.
// Other components read and write its fields directly.
class GameManager : public Singleton<GameManager> {
 public:
  std::vector<std::string> mutedPlayers;
  std::vector<std::string> blockedPlayers;
  bool ghostMode = false;
  bool IsOfflineMode = false;
  bool tutorialMode = false;
  float enemyAiSpeed = 2.0f;
  int enemyNos = 1;
  float hearingDistance = 50.0f;
  std::string skin = "Default";
  int deaths = 0;
  bool IsEnemy = false;
  bool IsTeamSet = false;
  bool privateRoom = false;
  int junkNo = 0;
  int RespawnTimes = 0;
  int selectedMap = 0;
  // The registry of the loaded level; still names the old one after the level unloads,
  // until the next level's registry replaces it (the reference then reads as empty).
  Ref<world::ReferenceHolder> ReferenceHolder;
  bool IsSecretRoom = false;
  std::string CustomRoomName;
  int region = 0;
  int trapCount = 0;
  int startInterstitialCount = 0;
  bool IsRemoteConfigInitialized = false;

  // The tunables, with their built-in values; remote configuration overwrites them.
  float _enemyAISpeed = 3.5f;
  float _playerSpeed = 2.0f;
  float _enemySpeed = 6.0f;
  float _noOfEnemies = 2.0f;
  int _noOfCoins = 15;
  int _maxPlayers = 4;
  int _noOfStonesToSpawn = 70;
  int _countDownTime = 30;
  int _noOfStonesToReward = 1;
  int _noOfStonesAtStart = 0;
  float _iosVersionCode = 0.0f;
  float _androidVersionCode = 0.0f;
  bool _enableEnemies = false;
  bool _enableTutorial = false;
  bool _enableBannerAds = false;
  bool _enableThirdEnemy = false;
  bool _enableRewardedAds = true;
  bool _enableAllPatrolWaypoints = false;
  bool _spawnExtraKeys = true;
  bool _countDownEnabled = false;
  bool _showInterstitialAtStart = true;
  bool _enableNativeRating = false;
  float _patrolSpeed = 2.0f;
  bool _enableLevelManager = false;
  bool _enablePauseMenuAds = false;
  bool _enableDeathInterstitialAds = false;
  bool _isAccessible = false;
  float _bacteriaPatrolSpeed = 4.0f;
  float _bacteriaEnemyAISpeed = 5.0f;
  float _skinStealerPatrolSpeed = 4.0f;
  float _skinStealerEnemyAISpeed = 4.0f;
  float _partyGoerPatrolSpeed = 2.0f;
  float _partyGoerEnemyAISpeed = 3.5f;

  bool ShownInterstitialAtStart = false;
  bool ShowingAds = false;
  bool IsBanned = false;
  bool isFirstLaunch = true;

  // Read-only views of the tunables.
  float EnemyAISpeed() const { return _enemyAISpeed; }
  float PlayerSpeed() const { return _playerSpeed; }
  float EnemySpeed() const { return _enemySpeed; }
  float NoOfEnemies() const { return _noOfEnemies; }
  int NoOfCoins() const { return _noOfCoins; }
  int MaxPlayers() const { return _maxPlayers; }
  int NoOfStonesToSpawn() const { return _noOfStonesToSpawn; }
  int CountDownTime() const { return _countDownTime; }
  int NoOfStonesToReward() const { return _noOfStonesToReward; }
  int NoOfStonesAtStart() const { return _noOfStonesAtStart; }
  bool EnableEnemies() const { return _enableEnemies; }
  bool EnableTutorial() const { return _enableTutorial; }
  bool EnableBannerAds() const { return _enableBannerAds; }
  bool EnableThirdEnemy() const { return _enableThirdEnemy; }
  bool EnableRewardedAds() const { return _enableRewardedAds; }
  bool EnableAllPatrolWaypoints() const { return _enableAllPatrolWaypoints; }
  bool SpawnExtraKeys() const { return _spawnExtraKeys; }
  bool CountDownEnabled() const { return _countDownEnabled; }
  bool ShowInterstitialAtStart() const { return _showInterstitialAtStart; }
  bool EnableNativeRating() const { return _enableNativeRating; }
  float PatrolSpeed() const { return _patrolSpeed; }
  bool EnableLevelManager() const { return _enableLevelManager; }
  bool EnablePauseMenuAds() const { return _enablePauseMenuAds; }
  bool EnableDeathInterstitialAds() const { return _enableDeathInterstitialAds; }
  float BacteriaPatrolSpeed() const { return _bacteriaPatrolSpeed; }
  float BacteriaEnemyAISpeed() const { return _bacteriaEnemyAISpeed; }
  float SkinStealerPatrolSpeed() const { return _skinStealerPatrolSpeed; }
  float SkinStealerEnemyAISpeed() const { return _skinStealerEnemyAISpeed; }
  float PartyGoerPatrolSpeed() const { return _partyGoerPatrolSpeed; }
  float PartyGoerEnemyAISpeed() const { return _partyGoerEnemyAISpeed; }
  int JunkNo() const { return junkNo; }
  void set_JunkNo(int value) { junkNo = value; }

  // Class-wide events of the device: a target position for enemies (nobody raises it) and
  // coins gained (positive) or spent (negative).
  static Event<Vector3>& SetAiTarget();
  static Event<int>& OnCoinCollected();

  // The current room's custom property of exactly the asked type, else that type's zero
  // (no conversion: an int asked for as float reads 0). Only meaningful in a room.
  float GetRoomPropertyFloat(const std::string& key) const;
  bool GetRoomPropertyBool(const std::string& key) const;
  int GetRoomPropertyInt(const std::string& key) const;
  double GetRoomPropertyDouble(const std::string& key) const;
  // One key of the room's (or the local player's) custom properties, sent to every peer;
  // the local copy changes when the room echoes it back.
  void SetPropertyInt(int value, const std::string& key);
  void SetPropertyBool(bool value, const std::string& key);
  void SetPlayerPropertyInt(int value, const std::string& key);
  void SetPlayerPropertyBool(bool value, const std::string& key);
  void SetPlayerPropertyString(const std::string& value, const std::string& key);

  // Raises OnCoinCollected with the amount when anything listens; the balance itself is
  // the coin counter's.
  static void AddCoins(int amount);
  void SaveMutedPlayers() {}
  void NotifyAITarget(float, float, float) {}

 protected:
  void Awake() override;
  void Start() override;

 private:
  void BanBookkeeping();
};

}  // namespace egress::core
