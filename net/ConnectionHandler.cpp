/*
 * Takes the player from the menu into a room and its level, by one of three routes. A public join
 * looks for a room with the chosen map and creates one if that fails; a private join enters or
 * creates a hidden room by name; the offline route drops any connection first. The online routes
 * connect if needed, then wait in a routine for the lobby. They all meet in OnJoinedRoom, where
 * the master client loads the scene. SetMap has to come before a join, since mapId decides the
 * search, the room's properties and the scene.
 */
#include "net/ConnectionHandler.h"

#include <algorithm>
#include <cctype>

#include "core/GameManager.h"
#include "core/LevelTable.h"
#include "core/PreferenceKeys.h"
#include "net/RoomKeys.h"
#include "platform/engine/App.h"
#include "platform/room/RoomService.h"
#include "platform/services/PlatformServices.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Text.h"

namespace egress::net {

namespace {
// An absent player's place is kept two minutes, so that a dropped player can rejoin.
constexpr int32_t PlayerTtlMs = 120000;
// How long the connection survives in the background, by the way it was made.
constexpr int32_t RandomKeepAliveMs = 120000;
constexpr int32_t PrivateKeepAliveMs = 60000;
constexpr const char* OfflineRoomName = "Offline";

// Empty text counts as blank, because all_of holds for an empty range. The unsigned char parameter
// matters: isspace is undefined for negative values, which a plain char can hold.
bool IsBlank(const std::string& text) {
  return std::all_of(text.begin(), text.end(),
                     [](unsigned char c) { return std::isspace(c) != 0; });
}

// A property of two values is a coin flip on one float, as the open exit of a two-exit
// level has always been drawn; a wider one is an integer of its range.
int Draw(Random& random, const core::DrawnProperty& p) {
  // With min 1 and max 2, a draw of 0.49 gives 1 and 0.5 gives 2.
  if (p.max == p.min + 1) return random.Value() < 0.5f ? p.min : p.max;
  // The added 1 lets max itself come up: a property of 0 to 9 asks for Range(0, 10).
  return random.Range(p.min, p.max + 1);
}
}  // namespace

// Zero, negative numbers and numbers that no region has all give an empty name.
std::string ConnectionHandler::RegionName(int index) {
  if (index <= 0) return "";
  for (const auto& [name, value] : EnumNames<Regions>::items)
    if (static_cast<int>(value) == index) return std::string(name);
  return "";
}

void ConnectionHandler::Report(const std::string& event) {
  app().Service<PlatformServices>().analytics().LogEvent(event);
}

void ConnectionHandler::ShowLoading(bool shown) {
  if (loading) loading->SetActive(shown);
}

// The GameManager is shared with the rest of the app, so these values are reset here before a new
// game is set up.
void ConnectionHandler::Awake() {
  auto* gm = core::GameManager::Instance(app());
  gm->IsTeamSet = false;
  gm->IsEnemy = false;
  gm->trapCount = 0;
  gm->ShownInterstitialAtStart = false;
}

void ConnectionHandler::Start() {
  auto* gm = core::GameManager::Instance(app());
  gm->mutedPlayers.clear();
  gm->blockedPlayers.clear();
  myRegion = core::preferences::Region.Load(app().prefs());
  gm->region = myRegion;
  if (_dropdown) _dropdown->SetValueWithoutNotify(myRegion);
  // A saved region of 0 leaves the dialog's list as the scene has it.
  if (myRegion != 0 && _dropdownDialog) _dropdownDialog->SetValueWithoutNotify(myRegion);
  for (const Ref<ui::Dropdown>& list : {_dropdown, _dropdownDialog})
    if (list) list->onValueChanged.AddListener([this](int value) { DropdownValueChanged(value); });
}

// Keeps the saved preference, the GameManager and both lists on one region, whichever list was
// used. The lists are set without notifying, because a notification would call this method again.
void ConnectionHandler::DropdownValueChanged(int value) {
  myRegion = value;
  core::preferences::Region.Save(app().prefs(), value);
  core::GameManager::Instance(app())->region = value;
  if (_dropdown) _dropdown->SetValueWithoutNotify(value);
  if (_dropdownDialog) _dropdownDialog->SetValueWithoutNotify(value);
}

// Offline play starts its room at once. Online play only stores the name and sets the game's
// defaults here; the connection is made later, by one of the join buttons.
void ConnectionHandler::InitConnection(bool offline, const std::string& playerName) {
  isOfflineMode = offline;
  _playerName = playerName;
  auto* gm = core::GameManager::Instance(app());
  if (offline) {
    gm->IsOfflineMode = true;
    StartOffline();
    Report("single_player");
    return;
  }
  Report("multi_player");
  gm->ghostMode = false;
  gm->enemyAiSpeed = 3.0f;
  gm->hearingDistance = 100.0f;
  gm->enemyNos = 3;
  gm->IsOfflineMode = false;
}

void ConnectionHandler::SetMap(int levelNumber) {
  mapId = levelNumber;
  Report("map" + std::to_string(levelNumber));
}

// Both join routes ask this first and fall back to offline play when it is false.
bool ConnectionHandler::CanAccessNetwork() {
  bool granted = core::preferences::AccessGranted.Load(app().prefs());
  if (!granted) Report("no_access");
  return granted;
}

// Each call draws new codes and exits, so two rooms made one after the other can differ.
// IsOfflineMode has to be set before the call, since it decides whether the countdown is included.
room::RoomOptions ConnectionHandler::GetRoomOptions() {
  auto* gm = core::GameManager::Instance(app());
  room::RoomOptions options;
  options.playerTtlMs = PlayerTtlMs;
  options.isVisible = true;
  options.isOpen = true;
  options.maxPlayers = gm->MaxPlayers();
  room::Properties& p = options.customProperties;
  // The pass codes and the open exits, drawn in the table's order.
  for (const core::DrawnProperty& drawn : core::LevelTable::Of(app()).drawnProperties())
    p[drawn.key] = room::Value(int32_t{Draw(app().random(), drawn)});
  p[roomkeys::Scene] = room::Value(int32_t{mapId});
  p[roomkeys::PlayerSpeed] = room::Value(gm->PlayerSpeed());
  // Without a countdown the key is absent rather than false.
  if (gm->CountDownEnabled() && !gm->IsOfflineMode)
    p[roomkeys::CountDownEnabled] = room::Value(true);
  // Scene is published to the lobby because RandomRoomRoutine searches by it.
  options.lobbyProperties = {roomkeys::Scene};
  return options;
}

// Only starts connecting: the settings must be in place before ConnectUsingSettings, and the
// caller still has to wait for the lobby. Scene syncing is turned on because clients other than
// the master load no level themselves in OnJoinedRoom.
void ConnectionHandler::Connect(int keepAliveMs, int region, bool showLoading) {
  log().Info("Connecting....");
  auto& service = room::RoomService::Of(app());
  service.SetKeepAliveInBackground(keepAliveMs);
  if (showLoading) ShowLoading(true);
  service.SetNickName(_playerName);
  service.SetAutomaticallySyncScene(true);
  service.SetFixedRegion(RegionName(region));
  service.ConnectUsingSettings();
}

bool ConnectionHandler::WaitingForLobby() const {
  auto& service = room::RoomService::Of(app());
  return !(service.IsConnected() && service.InLobby());
}

void ConnectionHandler::OnConnectedToMaster() {
  auto& service = room::RoomService::Of(app());
  log().Info("connected to " + service.CloudRegion());
  log().Info(service.NickName());
  JoinLobbyWhenOnline();
}

// Runs after connecting and after leaving a room. Offline games are kept out, as is a client
// already in the lobby or a room.
void ConnectionHandler::JoinLobbyWhenOnline() {
  auto& service = room::RoomService::Of(app());
  if (!core::GameManager::Instance(app())->IsOfflineMode && service.IsConnected() &&
      !service.InLobby() && !service.InRoom())
    service.JoinLobby();
}

// A room left from the menu (a level the build list lacks) leaves the client connected
// but out of the lobby, where the room buttons wait for it: it goes back in, as after
// connecting.
void ConnectionHandler::OnLeftRoom() {
  JoinLobbyWhenOnline();
}

void ConnectionHandler::JoinRandomRoom() {
  if (!CanAccessNetwork()) {
    StartOffline();
    return;
  }
  auto* gm = core::GameManager::Instance(app());
  if (!room::RoomService::Of(app()).InLobby()) Connect(RandomKeepAliveMs, gm->region, true);
  ShowLoading(true);
  gm->IsSecretRoom = false;
  // A private join tried before in this menu must not keep a public room open.
  gm->privateRoom = false;
  gm->IsOfflineMode = false;
  StartRoutine(RandomRoomRoutine());
}

Routine ConnectionHandler::RandomRoomRoutine() {
  co_await EndOfFrame();
  co_await WaitWhile([this] { return WaitingForLobby(); });
  // mapId is read after the wait, so a map chosen while connecting still counts.
  room::RoomService::Of(app()).JoinRandomRoom({{roomkeys::Scene, room::Value(int32_t{mapId})}});
}

void ConnectionHandler::OnJoinRandomFailed(room::ErrorCode code, const std::string& message) {
  ShowLoading(true);
  log().Info("Random Room join failed with error code " + std::to_string(static_cast<int>(code)) +
             " and error message " + message);
  // The new room carries the same Scene value as the failed search, so the next player looking for
  // this map can match it.
  room::RoomService::Of(app()).CreateRoom("", GetRoomOptions());
}

void ConnectionHandler::JoinPrivateRoom() {
  JoinPrivate(joinRoomNameTxt);
}
void ConnectionHandler::CreatePrivateRoom() {
  JoinPrivate(createRoomNameTxt);
}

// Joining and creating differ only in the text field the name comes from, as the routine uses
// JoinOrCreateRoom for both. A missing field gives an empty name, which the routine treats as
// blank.
void ConnectionHandler::JoinPrivate(const Ref<ui::Text>& nameText) {
  if (!CanAccessNetwork()) {
    StartOffline();
    return;
  }
  std::string roomName = nameText ? nameText->text : "";
  if (!room::RoomService::Of(app()).InLobby()) Connect(PrivateKeepAliveMs, myRegion, false);
  ShowLoading(true);
  auto* gm = core::GameManager::Instance(app());
  gm->IsSecretRoom = true;
  gm->IsOfflineMode = false;
  gm->CustomRoomName = roomName;
  StartRoutine(PrivateRoomRoutine(roomName));
}

// The name is taken by value because the routine outlives the call that started it; a reference to
// the caller's local string would dangle after the first wait.
Routine ConnectionHandler::PrivateRoomRoutine(std::string roomName) {
  core::GameManager::Instance(app())->privateRoom = true;
  co_await EndOfFrame();
  co_await WaitWhile([this] { return WaitingForLobby(); });
  if (IsBlank(roomName)) co_return;  // nothing to join; the loading panel stays
  ShowLoading(true);
  room::RoomOptions options = GetRoomOptions();
  // Hides the room from random matching, so it is reached by its name.
  options.isVisible = false;
  room::RoomService::Of(app()).JoinOrCreateRoom(roomName, options);
}

void ConnectionHandler::StartOffline() {
  StartRoutine(OfflineRoutine());
}

// The flag is set before disconnecting, so that JoinLobbyWhenOnline does not go back to the lobby
// meanwhile. Offline mode is turned on only once the old connection has gone.
Routine ConnectionHandler::OfflineRoutine() {
  co_await EndOfFrame();
  isOfflineMode = true;
  core::GameManager::Instance(app())->IsOfflineMode = true;
  auto& service = room::RoomService::Of(app());
  if (service.IsConnected()) service.Disconnect();
  while (service.IsConnected())
    co_await NextFrame();
  service.SetOfflineMode(true);
  service.SetNickName("Player");
  service.JoinOrCreateRoom(OfflineRoomName, GetRoomOptions());
}

void ConnectionHandler::OnJoinedRoom() {
  auto& service = room::RoomService::Of(app());
  const room::RoomInfo* current = service.CurrentRoom();
  if (current) {
    log().Error(current->name);
    log().Error(std::to_string(current->options.playerTtlMs));
    log().Error(std::to_string(current->options.emptyRoomTtlMs));
  }
  // The other clients stop here and follow the master's level through scene syncing.
  if (!service.IsMasterClient()) return;
  // The tutorial's game plays the tutorial's scene, whatever level was chosen before.
  const core::LevelTable& table = core::LevelTable::Of(app());
  const bool tutorial = core::GameManager::Instance(app())->tutorialMode;
  std::string scene = tutorial ? table.tutorial() : table.SceneForLevel(mapId);
  // The build list is checked first, so LoadLevel is not called for a scene it lacks. A refused
  // LoadLevel takes the same way out.
  if (app().scenes().BuildIndexOf(scene) < 0 || !service.LoadLevel(scene)) {
    // The build list has no such scene: say so and stay in the menu, out of the room.
    log().Error((tutorial ? std::string("The tutorial") : "Level " + std::to_string(mapId)) +
                " names the scene '" + scene + "', which the build list does not hold");
    ShowLoading(false);
    // An offline room is ended by switching offline mode off. Online, leaving the room leads to
    // OnLeftRoom, which returns the client to the lobby.
    if (service.OfflineMode())
      service.SetOfflineMode(false);
    else
      service.LeaveRoom();
  }
}

void ConnectionHandler::OnJoinRoomFailed(room::ErrorCode code, const std::string& message) {
  ShowLoading(false);
  log().Info("Room creation failed with error code " + std::to_string(static_cast<int>(code)) +
             " and error message " + message);
}

void ConnectionHandler::OnCreateRoomFailed(room::ErrorCode code, const std::string& message) {
  OnJoinRoomFailed(code, message);
}

// A full server turns the attempt into an offline game. Other causes do nothing here, so the
// disconnect made by OfflineRoutine itself does not start a second offline routine.
void ConnectionHandler::OnDisconnected(room::DisconnectCause cause) {
  if (cause != room::DisconnectCause::MaxUsers) return;
  log().Info("max ccu reached");
  auto* gm = core::GameManager::Instance(app());
  gm->ghostMode = false;
  gm->IsOfflineMode = true;
  StartOffline();
  Report("max_ccu");
}

EGRESS_REGISTER_COMPONENT(ConnectionHandler) {
  fields.Field("loading", &ConnectionHandler::loading)
      .Field("createRoomNameTxt", &ConnectionHandler::createRoomNameTxt)
      .Field("joinRoomNameTxt", &ConnectionHandler::joinRoomNameTxt)
      .Field("_playerName", &ConnectionHandler::_playerName)
      .Field("_dropdown", &ConnectionHandler::_dropdown)
      .Field("_dropdownDialog", &ConnectionHandler::_dropdownDialog);
}

}  // namespace egress::net
