/*
 * Puts the player into an offline room as soon as the scene starts. Start and the retry button
 * both run Retry, which switches the room service to offline mode and starts a routine that waits
 * for the connection and asks for a random room. If that join fails, a room is created instead,
 * and either way OnJoinedRoom spawns the avatar.
 */
#include "net/AutoConnect.h"

#include "platform/engine/App.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/room/RoomService.h"

namespace egress::net {

namespace {
constexpr const char* QuickStartAvatar = "GrannyPlayer";
}

void AutoConnect::Start() {
  Retry();
}

void AutoConnect::Retry() {
  log().Info("Connecting....");
  auto& service = room::RoomService::Of(app());
  service.SetNickName(userName);
  service.SetOfflineMode(true);
  // A routine still waiting from an earlier try is stopped first, or both would ask for a room.
  if (joining_) StopRoutine(joining_);
  joining_ = StartRoutine(JoinRoutine());
}

Routine AutoConnect::JoinRoutine() {
  auto& service = room::RoomService::Of(app());
  co_await WaitUntil([&service] { return service.IsConnected(); });
  service.JoinRandomRoom({}, maxPlayers);
  co_await WaitUntil([&service] { return service.IsConnected() && service.InRoom(); });
}

void AutoConnect::OnJoinRandomFailed(room::ErrorCode, const std::string&) {
  room::RoomOptions options;
  options.maxPlayers = maxPlayers;
  options.isVisible = true;
  options.isOpen = true;
  room::RoomService::Of(app()).CreateRoom("", options);
}

void AutoConnect::OnJoinedRoom() {
  auto& service = room::RoomService::Of(app());
  if (const room::RoomInfo* current = service.CurrentRoom()) log().Info(current->name);
  service.Instantiate(QuickStartAvatar, Vector3(1, 1, 1), Quaternion::Identity());
}

void AutoConnect::OnDisconnected(room::DisconnectCause cause) {
  // Other causes leave the scene as it is, so the player can still press Retry.
  if (cause == room::DisconnectCause::ClientDisconnect) app().scenes().LoadScene(0);
}

void AutoConnect::Quit() {
  room::RoomService::Of(app()).Disconnect();
}
void AutoConnect::MainMenu() {
  app().scenes().LoadScene(0);
}

EGRESS_REGISTER_COMPONENT(AutoConnect) {
  fields.Field("userName", &AutoConnect::userName)
      .Field("maxPlayers", &AutoConnect::maxPlayers, 1, 64);
}

}  // namespace egress::net
