/*
 * Runs a spawner's timing from a moment kept in the room's properties. Start launches Begin, which
 * waits for the room, lets the master store a first time if none counts for this scene, and sets
 * canStartAI two seconds later. Update drives the ticker, whose steps call the derived
 * SpawnConditions and then SpawnTick. The base does not move the time on after a spawn, so the
 * derived SpawnTick has to call SetGhostSpawnTime.
 */
#include "enemies/SpawnSchedule.h"

#include "core/GameManager.h"
#include "platform/engine/App.h"
#include "platform/engine/SceneManager.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/room/RoomService.h"
#include "player/SyncPlayer.h"

namespace egress::enemies {

bool SpawnSchedule::IsMaster() const {
  return room::RoomService::Of(app()).IsMasterClient();
}

double SpawnSchedule::SharedTime() const {
  return room::RoomService::Of(app()).ServerTime();
}

// The stored time, or 0 when none is stored for this level.
double SpawnSchedule::ScheduledTime() const {
  const core::GameManager* game = core::GameManager::Instance(app());
  const room::RoomInfo* info = room::RoomService::Of(app()).CurrentRoom();
  if (info == nullptr) return 0;
  const room::Properties& properties = info->CustomProperties();
  auto scene = properties.find(SceneKey());
  if (scene == properties.end() || scene->second.AsString() != app().scenes().GetActiveScene().name)
    return 0;
  return game->GetRoomPropertyDouble(key_);
}

const player::SyncPlayer* SpawnSchedule::RandomPlayer() const {
  const auto players = app().FindObjectsOfType<player::SyncPlayer>();
  if (players.empty()) return nullptr;
  return players[app().random().Range(0, static_cast<int>(players.size()))];
}

std::vector<physics::Collider*> SpawnSchedule::PointsNear(const player::SyncPlayer& player,
                                                          float radius, LayerMask mask) const {
  // Triggers are asked for explicitly, so that points carrying only a trigger collider are found
  // too.
  auto colliders = app().Service<physics::PhysicsWorld>().OverlapSphere(
      player.transform().position(), radius, mask, physics::QueryTriggers::Collide);
  log().Info(std::to_string(colliders.size()));
  if (colliders.empty()) log().Info("cannot spawn here");
  return colliders;
}

bool SpawnSchedule::IsTimeToStartKnown() const {
  // ScheduledTime gives 0 for no time; the small margin avoids comparing doubles for equality.
  return ScheduledTime() > 0.001;
}

bool SpawnSchedule::IsItTimeYet() const {
  return IsTimeToStartKnown() && SharedTime() > ScheduledTime();
}

void SpawnSchedule::SetGhostSpawnTime(float sec) {
  // Time and scene go out in one call, because ScheduledTime accepts the time only beside the
  // matching scene name. At 100 s on the shared clock a sec of 30 stores 130.
  room::RoomService::Of(app()).SetRoomProperties(
      {{key_, SharedTime() + sec}, {SceneKey(), app().scenes().GetActiveScene().name}});
}

void SpawnSchedule::OnAIDestroy() {
  SetGhostSpawnTime(spawnTime);
  room::RoomService::Of(app()).SendAllOutgoingCommands();
}

void SpawnSchedule::Start() {
  // The ticker runs from the first frame, but its steps do nothing until Begin has set canStartAI.
  ticker_ = std::make_unique<core::FixedStepTicker>(tick_, [this](float) {
    if (canStartAI && SpawnConditions()) SpawnTick();
  });
  StartRoutine(Begin());
}

void SpawnSchedule::Update() {
  if (ticker_) ticker_->Advance(static_cast<float>(app().Time().deltaTime));
}

Routine SpawnSchedule::Begin() {
  room::RoomService& room = room::RoomService::Of(app());
  co_await WaitUntil([&room] { return room.InRoom() && room.IsConnected(); });
  log().Info(std::to_string(ScheduledTime()) + " " + key_);
  // A time already known for this level stays, so a master that starts into a running schedule
  // does not push the spawn back.
  if (IsMaster() && !IsTimeToStartKnown() && SharedTime() > 0.0001) SetGhostSpawnTime(startTime);
  co_await WaitSeconds{2};
  canStartAI = true;
}

}  // namespace egress::enemies
