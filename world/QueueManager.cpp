/*
 * Runs the start of a game on each peer, with the current master doing the deciding. WaitForRoom
 * reads what the room already holds, and OnRoomPropertiesChanged follows later changes, so that
 * any peer knows timeToStart and can take over as master. Update then leads the master into
 * MasterCountDown or MasterCloseTimer, which publish a time first and act on it in a later frame.
 * The StartGame call brings the result back to every peer, where TeleportPlayer moves the local
 * avatar.
 */
#include "world/QueueManager.h"

#include <charconv>
#include <string>

#include "core/GameManager.h"
#include "net/RoomKeys.h"
#include "platform/engine/App.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/room/NetworkView.h"
#include "platform/room/RoomService.h"
#include "platform/services/PlatformServices.h"
#include "platform/ui/Text.h"
#include "world/AvatarTeleport.h"
#include "world/ReferenceHolder.h"

namespace egress::world {

namespace {
// The shared clock reads 0 until it is synchronised.
constexpr double ClockSynchronised = 0.0001;

// Shortest text that reads back as the same double ("12.5", not "12.500000").
std::string Decimal(double value) {
  // The shortest form of a double needs at most 24 characters, so 32 suffice. to_chars writes no
  // terminating zero, hence the string is built from the two ends.
  char text[32];
  auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}
}  // namespace

double QueueManager::ServerTime() const {
  return room::RoomService::Of(app()).ServerTime();
}

bool QueueManager::IsItTimeYet() const {
  return IsTimeToStartKnown() && ServerTime() > timeToStart;
}

// With a start time of 130 and the clock at 125.5 this gives 4.5; at 131 it gives 0. An unknown
// start time also gives 0, so ask IsTimeToStartKnown to tell the two apart.
double QueueManager::SecondsUntilItsTime() const {
  return IsTimeToStartKnown() ? std::max(timeToStart - ServerTime(), 0.0) : 0.0;
}

void QueueManager::Awake() {
  if (auto* view = GetComponent<room::NetworkView>())
    view->Accept(this, "StartGame", &QueueManager::StartGame);
  else
    log().Error("QueueManager needs a NetworkView on '" + gameObject().name() + "'");
}

void QueueManager::Start() {
  StartRoutine(WaitForRoom());
}

Routine QueueManager::WaitForRoom() {
  auto& service = room::RoomService::Of(app());
  co_await WaitUntil([&service] { return service.InRoom() && service.IsConnected(); });
  auto* gm = core::GameManager::Instance(app());
  double startTime = gm->GetRoomPropertyDouble(net::roomkeys::StartTime);
  log().Info(Decimal(startTime) + "st");
  // Only a positive time is taken over, so a room without one does not wipe a timeToStart that was
  // set while this routine waited.
  if (startTime > 0) timeToStart = startTime;
  bool countDown = gm->GetRoomPropertyBool(net::roomkeys::CountDownEnabled);
  log().Info(countDown ? "True" : "False");
  if (countDown)
    isCountDownEnabled = true;
  else if (waitText)
    waitText->SetActive(false);
}

void QueueManager::Update() {
  auto& service = room::RoomService::Of(app());
  if (!service.IsConnected() || !service.InRoom()) return;
  if (ClosedRoom && !MustStartGame()) return;
  if (service.IsMasterClient()) {
    double now = ServerTime();
    if (isCountDownEnabled) {
      MasterCountDown(now);
      return;
    }
    MasterCloseTimer(now);
  }
  const room::RoomInfo* current = service.CurrentRoom();
  // Peers that did not close the room themselves learn of it here. A private room is left open by
  // CloseRoom, so this does not trigger for it.
  if (current && !current->options.isOpen) ClosedRoom = true;
}

// A closed room stops this peer's frames, but a master still starts a game that has not
// started: in a later level the room is closed from the first one, so every other peer
// stops in its first frame there, and a master lost before its own first frame would
// otherwise leave them all in the waiting area.
bool QueueManager::MustStartGame() const {
  return isCountDownEnabled && !hasGameStarted && room::RoomService::Of(app()).IsMasterClient();
}

void QueueManager::MasterCountDown(double now) {
  if (hasGameStarted) return;
  // Waits for a synchronised clock: with a countdown of, say, 30 seconds, a reading of 0 would
  // publish 30, long past once the clock jumps to 5000. Setting timeToStart locally as well keeps
  // the next frame from publishing again.
  if (!IsTimeToStartKnown() && now > ClockSynchronised) {
    timeToStart = now + core::GameManager::Instance(app())->CountDownTime();
    room::RoomService::Of(app()).SetRoomProperties(
        {{net::roomkeys::StartTime, room::Value(timeToStart)}});
    return;
  }
  const room::RoomInfo* current = room::RoomService::Of(app()).CurrentRoom();
  bool full = current && current->PlayerCount() >= current->options.maxPlayers;
  if (IsItTimeYet() || full) {
    // Buffered, so a player who joins after the start gets the call too. Once StartGame has run
    // here, hasGameStarted stops this method from sending it again.
    if (auto* view = GetComponent<room::NetworkView>())
      view->Rpc("StartGame", room::RpcTarget::ToAllBuffered);
    CloseRoom();
  }
}

// Same clock rule as the countdown. With the default of 6000 seconds and the clock at 500, the
// room closes after 6500; CloseRoom then sets ClosedRoom, which ends Update early and keeps this
// from repeating.
void QueueManager::MasterCloseTimer(double now) {
  if (!IsTimeToStartKnown() && now > ClockSynchronised) {
    timeToStart = now + SecondsToCloseRoom;
    room::RoomService::Of(app()).SetRoomProperties(
        {{net::roomkeys::StartTime, room::Value(timeToStart)}});
  } else if (IsItTimeYet()) {
    CloseRoom();
    log().Info("timerRanout");
  }
}

void QueueManager::StartGame() {
  // The call may arrive more than once, for instance from a new master; a second countdown would
  // throw a player already in the level back to a spawn point.
  if (hasGameStarted) return;
  log().Info("gamestart");
  hasGameStarted = true;
  StartRoutine(TeleportPlayer());
}

void QueueManager::CloseRoom() {
  // Set directly, since a private room's isOpen does not change and would not stop this peer's
  // Update.
  ClosedRoom = true;
  auto& service = room::RoomService::Of(app());
  const room::RoomInfo* current = service.CurrentRoom();
  int players = current ? current->PlayerCount() : 0;
  app().Service<PlatformServices>().analytics().LogEvent("PlayerNos", "NoOfPlayers", players);
  // Hidden from matchmaking; closed too unless it is a private room, whose players still
  // come by name.
  service.SetRoomVisible(false);
  if (!core::GameManager::Instance(app())->privateRoom) service.SetRoomOpen(false);
}

Routine QueueManager::TeleportPlayer() {
  auto show = [this](const char* text) {
    if (!countText) return;
    countText->gameObject().SetActive(true);
    countText->text = text;
  };
  if (waitText) waitText->SetActive(false);
  show("00:03");
  co_await WaitSeconds(1);
  show("00:02");
  co_await WaitSeconds(1);
  show("00:01");
  // The flash covers the last of the three seconds and is taken down just before the avatar moves.
  if (flashPanel) flashPanel->SetActive(true);
  co_await WaitSeconds(1);
  if (flashPanel) flashPanel->SetActive(false);
  if (countText) countText->gameObject().SetActive(false);
  // Looked up after the waits, so an avatar that appears during the countdown is still found.
  ReferenceHolder* holder = core::GameManager::Instance(app())->ReferenceHolder.Get();
  if (holder == nullptr || !holder->character) {
    log().Error("No local avatar to move into the level");
    co_return;
  }
  TeleportAvatar(*holder->character, holder->GetPlayerSpawnPoint());
}

void QueueManager::OnRoomPropertiesChanged(const room::Properties& changed) {
  if (auto st = changed.find(net::roomkeys::StartTime); st != changed.end()) {
    timeToStart = st->second.AsDouble();
    log().Info("Got StartTime: " + Decimal(timeToStart) + " is it time yet?! " +
               (IsItTimeYet() ? "True" : "False"));
  }
  using Keys = KeyType::Keys;
  // Only the presence of a key's name among the changes counts, not its value, so any write to
  // such a property removes that key from the level.
  for (Keys key : {Keys::IronKey, Keys::BlueKey, Keys::RedKey, Keys::GreenKey})
    if (changed.count(std::string(KeyType::Name(key)))) OnKeyPickedUp(key);
}

void QueueManager::OnKeyPickedUp(KeyType::Keys key) {
  auto& service = room::RoomService::Of(app());
  for (KeyType* k : app().FindObjectsOfType<KeyType>(true)) {
    if (k->key != key) continue;
    GameObject& object = k->gameObject();
    // Every peer hides its copies at once, while the master alone asks the room to destroy them.
    // The loop has no early exit, so all objects of the kind go.
    object.SetActive(false);
    if (service.IsMasterClient()) service.Destroy(object);
  }
}

EGRESS_REGISTER_COMPONENT(QueueManager) {
  fields.Field("SecondsToCloseRoom", &QueueManager::SecondsToCloseRoom)
      .Field("waitText", &QueueManager::waitText)
      .Field("flashPanel", &QueueManager::flashPanel)
      .Field("countText", &QueueManager::countText);
}

}  // namespace egress::world
