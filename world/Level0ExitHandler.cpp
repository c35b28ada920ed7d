#include "world/Level0ExitHandler.h"

#include <algorithm>
#include <string>

#include "core/GameManager.h"
#include "platform/engine/App.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/SceneManager.h"
#include "platform/physics/Collider.h"
#include "platform/room/RoomService.h"
#include "world/AvatarNetworkLink.h"
#include "world/LevelProgress.h"
#include "world/ReferenceHolder.h"

namespace egress::world {

namespace {
constexpr const char* PlayerTag = "Player";
constexpr int FirstLevelBuildIndex = 1;  // Level0; 0 is the start menu
}  // namespace

void Level0ExitHandler::Start() {
  ticker_ = std::make_unique<core::FixedStepTicker>(TickSeconds, [this](float) { ExitTick(); });
}

void Level0ExitHandler::Update() {
  if (ticker_) ticker_->Advance(static_cast<float>(app().Time().deltaTime));
}

// Each player's body counts once however many of its colliders are inside; a body that
// is gone (its player left) no longer counts.
int Level0ExitHandler::BodiesInside() {
  std::erase_if(inside_,
                [](const Ref<physics::Collider>& c) { return !c || !c->isActiveAndEnabled(); });
  isStayingInTrigger = !inside_.empty();
  return static_cast<int>(inside_.size());
}

void Level0ExitHandler::OnTriggerEnter(physics::Collider& other) {
  if (!other.gameObject().CompareTag(PlayerTag)) return;
  const room::RoomInfo* current = room::RoomService::Of(app()).CurrentRoom();
  if (current != nullptr && current->options.isOpen) CloseRoom();
  if (std::none_of(inside_.begin(), inside_.end(),
                   [&other](const Ref<physics::Collider>& c) { return c.Get() == &other; }))
    inside_.emplace_back(&other);
  isStayingInTrigger = true;
}

void Level0ExitHandler::OnTriggerExit(physics::Collider& other) {
  std::erase_if(inside_, [&other](const Ref<physics::Collider>& c) { return c.Get() == &other; });
  BodiesInside();
}

void Level0ExitHandler::ExitTick() {
  if (BodiesInside() == 0) return;
  if (allPlayersRequired && !AllPlayersNear()) return;
  LoadNextLevel();
}

// Every avatar this peer sees is within 6 m of the exit (true when there is none).
bool Level0ExitHandler::AllPlayersNear() const {
  Vector3 exit = transform().position();
  for (const AvatarNetworkLink* avatar : app().FindObjectsOfType<AvatarNetworkLink>())
    if (Vector3::Distance(avatar->transform().position(), exit) > NearExitMetres) return false;
  return true;
}

void Level0ExitHandler::CloseRoom() {
  room::RoomService::Of(app()).RaiseEvent(CloseRoomEvent, room::Value::Array{room::Value(true)},
                                          room::EventReceivers::Others);
  OnCloseRoomEvent();
}

void Level0ExitHandler::OnCloseRoomEvent() {
  OnLevelExitFound.Invoke();
  if (ReferenceHolder* registry = core::GameManager::Instance(app())->ReferenceHolder.Get())
    registry->ShowNoti(ExitFoundText);
}

int Level0ExitHandler::CurrentBuildIndex() const {
  return app().scenes().GetActiveScene().buildIndex;
}

int Level0ExitHandler::NextBuildIndex() const {
  int next = LoadLevel0 ? FirstLevelBuildIndex : CurrentBuildIndex() + 1;
  if (next < FirstLevelBuildIndex || next >= app().scenes().sceneCountInBuildSettings()) return -1;
  return next;
}

void Level0ExitHandler::LoadNextLevel() {
  room::RoomService::Of(app()).RaiseEvent(
      EndLevelEvent, room::Value::Array{room::Value(int32_t{CurrentBuildIndex()})},
      room::EventReceivers::Others);
  LoadLevel();
}

void Level0ExitHandler::LoadLevel() {
  if (LoadingScene) return;
  LoadingScene = true;
  StartRoutine(LoadLevelRoutine());
}

// The master clears the room and, a second later, loads the next level. A peer that
// becomes master meanwhile (the master left after clearing) loads it itself; the room
// follows whoever loads first, and this level's handler goes with the scene.
Routine Level0ExitHandler::LoadLevelRoutine() {
  auto& service = room::RoomService::Of(app());
  bool destroyed = false;
  if (service.IsMasterClient()) {
    OnCloseRoomEvent();
    // Nothing is destroyed for a level that cannot be loaded.
    if (NextBuildIndex() < 0) {
      log().Error("No level follows build index " + std::to_string(CurrentBuildIndex()) +
                  " in the build list; the level does not end");
      LoadingScene = false;
      co_return;
    }
    service.DestroyAll();
    service.SendAllOutgoingCommands();
    destroyed = true;
  }
  co_await WaitSeconds(DestroyToLoadSeconds);
  double giveUp = app().Time().time + AfterLoadSeconds;
  co_await WaitUntil(
      [this, &service, giveUp] { return service.IsMasterClient() || app().Time().time >= giveUp; });
  if (service.IsMasterClient() && EndOnMaster(destroyed)) co_await WaitSeconds(AfterLoadSeconds);
  LoadingScene = false;
}

bool Level0ExitHandler::EndOnMaster(bool destroyed) {
  auto& service = room::RoomService::Of(app());
  int next = NextBuildIndex();
  if (next < 0) {
    log().Error("No level follows build index " + std::to_string(CurrentBuildIndex()) +
                " in the build list; the level does not end");
    return false;
  }
  if (!destroyed) service.DestroyAll();
  room::Properties cleared = LevelProgressCleared(service.CurrentRoom()->CustomProperties());
  if (!cleared.empty()) service.SetRoomProperties(cleared);
  log().Info("Loading build index " + std::to_string(next));
  return service.LoadLevel(next);
}

// Only a player of the room speaks for the exit; the server names the sender.
bool Level0ExitHandler::FromPlayerInRoom(int32_t sender, uint8_t code) const {
  const room::RoomInfo* current = room::RoomService::Of(app()).CurrentRoom();
  if (current != nullptr && current->Find(sender) != nullptr) return true;
  log().Warning("Event " + std::to_string(code) + " from actor " + std::to_string(sender) +
                ", who is not in the room, ignored");
  return false;
}

void Level0ExitHandler::OnEventReceived(uint8_t code, const room::Value& payload, int32_t sender) {
  if (code != CloseRoomEvent && code != EndLevelEvent) return;
  if (payload.Type() != room::ValueType::Array || payload.AsArray().size() != 1) return;
  const room::Value& item = payload.AsArray()[0];
  if (code == CloseRoomEvent) {
    // The code is shared with the complaints, whose payload has two elements.
    if (item.Type() != room::ValueType::Bool || !item.AsBool()) return;
    if (FromPlayerInRoom(sender, code)) OnCloseRoomEvent();
    return;
  }
  if (item.Type() != room::ValueType::Int) {
    log().Warning("Level end from actor " + std::to_string(sender) + " without a build index");
    return;
  }
  if (!FromPlayerInRoom(sender, code)) return;
  // A late event of a level already left ends nothing.
  if (item.AsInt() != CurrentBuildIndex()) {
    log().Info("Level end for build index " + std::to_string(item.AsInt()) + " in build index " +
               std::to_string(CurrentBuildIndex()) + ", ignored");
    return;
  }
  LoadLevel();
}

EGRESS_REGISTER_COMPONENT(Level0ExitHandler) {
  fields.Field("isStayingInTrigger", &Level0ExitHandler::isStayingInTrigger)
      .Field("allPlayersRequired", &Level0ExitHandler::allPlayersRequired)
      .Field("LoadLevel0", &Level0ExitHandler::LoadLevel0)
      .Custom("OnLevelExitFound", ui::UiEventField(&Level0ExitHandler::OnLevelExitFound));
}

}  // namespace egress::world
