#include "core/Tunables.h"

namespace egress::core {

using G = GameManager;

const std::array<Tunable, 33> Tunables = {{
    {"EnemyAISpeed", RemoteType::Double, &G::_enemyAISpeed},
    {"PlayerSpeedMultiplier", RemoteType::Double, &G::_playerSpeed},
    {"EnemySpeed", RemoteType::Double, &G::_enemySpeed},
    {"NoOfEnemies", RemoteType::Double, &G::_noOfEnemies},
    {"NoOfCoins", RemoteType::Long, &G::_noOfCoins},
    {"NoOfStonesToSpawn", RemoteType::Long, &G::_noOfStonesToSpawn},
    {"CountDownTime", RemoteType::Long, &G::_countDownTime},
    {"NoOfStonesToReward", RemoteType::Long, &G::_noOfStonesToReward},
    {"NoOfStonesAtStart", RemoteType::Long, &G::_noOfStonesAtStart},
    {"MaxPlayers", RemoteType::Long, &G::_maxPlayers},
    {"IOSVersionCode", RemoteType::Double, &G::_iosVersionCode},
    {"AndroidVersionCode", RemoteType::Double, &G::_androidVersionCode},
    {"EnableEnemies", RemoteType::Bool, &G::_enableEnemies},
    {"EnableTutorial", RemoteType::Bool, &G::_enableTutorial},
    {"EnableBannerAds", RemoteType::Bool, &G::_enableBannerAds},
    {"EnableRewardedAds", RemoteType::Bool, &G::_enableRewardedAds},
    {"EnableThirdEnemy", RemoteType::Bool, &G::_enableThirdEnemy},
    {"EnableAllPatrolWaypoints", RemoteType::Bool, &G::_enableAllPatrolWaypoints},
    {"SpawnExtraKeys", RemoteType::Bool, &G::_spawnExtraKeys},
    {"PatrolSpeed", RemoteType::Double, &G::_patrolSpeed},
    {"CountDownEnabled", RemoteType::Bool, &G::_countDownEnabled},
    {"ShowInterstitialAtStart", RemoteType::Bool, &G::_showInterstitialAtStart},
    {"EnableNativeRating", RemoteType::Bool, &G::_enableNativeRating},
    {"EnableLevelManager", RemoteType::Bool, &G::_enableLevelManager},
    {"EnableDeathInterstitialAds", RemoteType::Bool, &G::_enableDeathInterstitialAds},
    {"EnablePauseMenuAds", RemoteType::Bool, &G::_enablePauseMenuAds},
    {"IsAccessible", RemoteType::Bool, &G::_isAccessible},
    {"BacteriaPatrolSpeed", RemoteType::Double, &G::_bacteriaPatrolSpeed},
    {"BacteriaEnemyAISpeed", RemoteType::Double, &G::_bacteriaEnemyAISpeed},
    {"SkinStealerPatrolSpeed", RemoteType::Double, &G::_skinStealerPatrolSpeed},
    {"SkinStealerEnemyAISpeed", RemoteType::Double, &G::_skinStealerEnemyAISpeed},
    {"PartyGoerPatrolSpeed", RemoteType::Double, &G::_partyGoerPatrolSpeed},
    {"PartyGoerEnemyAISpeed", RemoteType::Double, &G::_partyGoerEnemyAISpeed},
}};

const std::array<std::string_view, 33> TunableDefaultOrder = {
    "ShowInterstitialAtStart",
    "EnableNativeRating",
    "EnableLevelManager",
    "EnableDeathInterstitialAds",
    "EnablePauseMenuAds",
    "CountDownEnabled",
    "SpawnExtraKeys",
    "EnableAllPatrolWaypoints",
    "PatrolSpeed",
    "EnemyAISpeed",
    "PlayerSpeedMultiplier",
    "EnemySpeed",
    "NoOfEnemies",
    "NoOfCoins",
    "NoOfStonesToSpawn",
    "CountDownTime",
    "NoOfStonesToReward",
    "NoOfStonesAtStart",
    "IOSVersionCode",
    "AndroidVersionCode",
    "MaxPlayers",
    "EnableEnemies",
    "EnableTutorial",
    "EnableBannerAds",
    "EnableThirdEnemy",
    "EnableRewardedAds",
    "IsAccessible",
    "BacteriaPatrolSpeed",
    "BacteriaEnemyAISpeed",
    "SkinStealerPatrolSpeed",
    "SkinStealerEnemyAISpeed",
    "PartyGoerPatrolSpeed",
    "PartyGoerEnemyAISpeed",
};

const Tunable* FindTunable(std::string_view key) {
  for (const auto& t : Tunables)
    if (t.key == key) return &t;
  return nullptr;
}

}  // namespace egress::core
