/*
 * Ties each remote setting to the GameManager field it controls and to the range its fetched value
 * is held to. RemoteConfigInitializer uses the data both ways: it walks TunableDefaultOrder, finds
 * each entry with FindTunable and registers the field's built-in value as the default; after a
 * fetch it walks Tunables and writes the service's values into the same fields. A new setting
 * therefore needs an entry in both arrays, and both sizes raised.
 */
#include "core/Tunables.h"

namespace egress::core {

using G = GameManager;

namespace {
// No range: the fetched value is taken as it comes. The version codes and the switches use it.
// With a range, a value outside is moved to the nearer bound and a warning is logged, so a
// MaxPlayers of 40 becomes 32 and one of 0 becomes 1. For int fields the bounds are cut to whole
// numbers first, so a fractional bound such as 0.1 only works on a float field.
constexpr std::optional<TunableRange> Any;
// Units per second; a navigation agent goes no faster.
constexpr TunableRange Speed{0, 100};
// A player who cannot move is stuck, and the room's speed is taken only when above 0.
constexpr TunableRange PlayerSpeed{0.1, 100};
// Things handed out or placed; small enough that adding them to a count never overflows.
constexpr TunableRange Count{0, 10000};
// Seconds of the waiting-area countdown.
constexpr TunableRange CountDown{0, 3600};
// Seats of a room: the room server refuses more than 32 unless set otherwise, and 0 or
// less is not a size (0 asks for the server's largest room).
constexpr TunableRange Seats{1, 32};
}  // namespace

// Constant-initialised, so that registering GameManager's scene fields from it, in another
// file's static initialiser, never sees it unbuilt.
constinit const std::array<Tunable, 33> Tunables = {{
    {"EnemyAISpeed", RemoteType::Double, &G::_enemyAISpeed, "_enemyAISpeed", Speed},
    {"PlayerSpeedMultiplier", RemoteType::Double, &G::_playerSpeed, "_playerSpeed", PlayerSpeed},
    {"EnemySpeed", RemoteType::Double, &G::_enemySpeed, "_enemySpeed", Speed},
    {"NoOfEnemies", RemoteType::Double, &G::_noOfEnemies, "_noOfEnemies", Count},
    {"NoOfCoins", RemoteType::Long, &G::_noOfCoins, "_noOfCoins", Count},
    {"NoOfStonesToSpawn", RemoteType::Long, &G::_noOfStonesToSpawn, "_noOfStonesToSpawn", Count},
    {"CountDownTime", RemoteType::Long, &G::_countDownTime, "_countDownTime", CountDown},
    {"NoOfStonesToReward", RemoteType::Long, &G::_noOfStonesToReward, "_noOfStonesToReward", Count},
    {"NoOfStonesAtStart", RemoteType::Long, &G::_noOfStonesAtStart, "_noOfStonesAtStart", Count},
    {"MaxPlayers", RemoteType::Long, &G::_maxPlayers, "_maxPlayers", Seats},
    {"IOSVersionCode", RemoteType::Double, &G::_iosVersionCode, "_iosVersionCode", Any},
    {"AndroidVersionCode", RemoteType::Double, &G::_androidVersionCode, "_androidVersionCode", Any},
    {"EnableEnemies", RemoteType::Bool, &G::_enableEnemies, "_enableEnemies", Any},
    {"EnableTutorial", RemoteType::Bool, &G::_enableTutorial, "_enableTutorial", Any},
    {"EnableBannerAds", RemoteType::Bool, &G::_enableBannerAds, "_enableBannerAds", Any},
    {"EnableRewardedAds", RemoteType::Bool, &G::_enableRewardedAds, "_enableRewardedAds", Any},
    {"EnableThirdEnemy", RemoteType::Bool, &G::_enableThirdEnemy, "_enableThirdEnemy", Any},
    {"EnableAllPatrolWaypoints", RemoteType::Bool, &G::_enableAllPatrolWaypoints,
     "_enableAllPatrolWaypoints", Any},
    {"SpawnExtraKeys", RemoteType::Bool, &G::_spawnExtraKeys, "_spawnExtraKeys", Any},
    {"PatrolSpeed", RemoteType::Double, &G::_patrolSpeed, "_patrolSpeed", Speed},
    {"CountDownEnabled", RemoteType::Bool, &G::_countDownEnabled, "_countDownEnabled", Any},
    {"ShowInterstitialAtStart", RemoteType::Bool, &G::_showInterstitialAtStart,
     "_showInterstitialAtStart", Any},
    {"EnableNativeRating", RemoteType::Bool, &G::_enableNativeRating, "_enableNativeRating", Any},
    {"EnableLevelManager", RemoteType::Bool, &G::_enableLevelManager, "_enableLevelManager", Any},
    {"EnableDeathInterstitialAds", RemoteType::Bool, &G::_enableDeathInterstitialAds,
     "_enableDeathInterstitialAds", Any},
    {"EnablePauseMenuAds", RemoteType::Bool, &G::_enablePauseMenuAds, "_enablePauseMenuAds", Any},
    {"IsAccessible", RemoteType::Bool, &G::_isAccessible, "_isAccessible", Any},
    {"BacteriaPatrolSpeed", RemoteType::Double, &G::_bacteriaPatrolSpeed, "_bacteriaPatrolSpeed",
     Speed},
    {"BacteriaEnemyAISpeed", RemoteType::Double, &G::_bacteriaEnemyAISpeed, "_bacteriaEnemyAISpeed",
     Speed},
    {"SkinStealerPatrolSpeed", RemoteType::Double, &G::_skinStealerPatrolSpeed,
     "_skinStealerPatrolSpeed", Speed},
    {"SkinStealerEnemyAISpeed", RemoteType::Double, &G::_skinStealerEnemyAISpeed,
     "_skinStealerEnemyAISpeed", Speed},
    {"PartyGoerPatrolSpeed", RemoteType::Double, &G::_partyGoerPatrolSpeed, "_partyGoerPatrolSpeed",
     Speed},
    {"PartyGoerEnemyAISpeed", RemoteType::Double, &G::_partyGoerEnemyAISpeed,
     "_partyGoerEnemyAISpeed", Speed},
}};

// The order in which the defaults are collected for the service. Each key must match one in
// Tunables exactly, because SetDefaults dereferences what FindTunable returns without a test. If
// the list has fewer keys than its declared size, the rest are empty views, which match no entry.
// A key that is only in Tunables gets no default registered here, yet its field is still
// overwritten after a fetch.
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

// Compares keys one by one, case included, and gives null for an unknown key. The loop variable
// has to stay a reference: the address returned is that of the array element, which lives as long
// as the program, while a copy would be gone on return.
const Tunable* FindTunable(std::string_view key) {
  for (const auto& t : Tunables)
    if (t.key == key) return &t;
  return nullptr;
}

}  // namespace egress::core
