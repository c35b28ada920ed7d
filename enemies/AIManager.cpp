/*
 * Answers how fast a monster walks and chases. Each getter returns the component's own field when
 * custom speeds are on; otherwise it asks one table, keyed by kind, which reads the first three
 * kinds from the game manager and holds the rest as constants. Nothing is cached here, so a
 * changed tunable shows at the next call.
 */
#include "enemies/AIManager.h"

#include "core/GameManager.h"
#include "platform/engine/ComponentRegistry.h"

namespace egress::enemies {
namespace {

struct Speeds {
  float patrol, chase;
};

// Kind 3 gives {6, 10}: the patrol getter keeps the 6 and the chase getter the 10.
Speeds KindSpeeds(App& app, int32_t kind) {
  const core::GameManager* game = core::GameManager::Instance(app);
  switch (kind) {
    case AIManager::Bacteria:
      return {game->BacteriaPatrolSpeed(), game->BacteriaEnemyAISpeed()};
    case AIManager::PartyGoer:
      return {game->PartyGoerPatrolSpeed(), game->PartyGoerEnemyAISpeed()};
    case AIManager::SkinStealer:
      return {game->SkinStealerPatrolSpeed(), game->SkinStealerEnemyAISpeed()};
    case AIManager::Kitty:
      return {6, 10};
    case AIManager::Floaty:
      return {2, 3};
    default:
      return {4, 4};
  }
}

}  // namespace

float AIManager::GetPatrolSpeed() const {
  // The flag covers both speeds: with it on, a speed left at 0 is returned as 0, not replaced by
  // the kind's.
  return enableCustomSpeed ? patrolSpeed : KindSpeeds(app(), ai).patrol;
}

float AIManager::GetChaseSpeed() const {
  return enableCustomSpeed ? chaseSpeed : KindSpeeds(app(), ai).chase;
}

EGRESS_REGISTER_COMPONENT(AIManager) {
  fields.Field("enableCustomSpeed", &AIManager::enableCustomSpeed)
      .Field("patrolSpeed", &AIManager::patrolSpeed, 0, 100)
      .Field("chaseSpeed", &AIManager::chaseSpeed, 0, 100)
      .Field("ai", &AIManager::ai);
}

}  // namespace egress::enemies
