#pragma once

#include <string>

#include "platform/engine/Component.h"
#include "platform/room/RoomCallbacks.h"

namespace egress::net {

// Starts a level scene opened on its own: offline, a room of its own, and a default
// avatar, without the start menu.
class AutoConnect : public room::RoomCallbackComponent {
 public:
  std::string userName = "Player";
  int maxPlayers = 4;

  // Buttons.
  void Retry();
  void Quit();
  void MainMenu();

 protected:
  void Start() override;
  void OnJoinRandomFailed(room::ErrorCode code, const std::string& message) override;
  void OnJoinedRoom() override;
  void OnDisconnected(room::DisconnectCause cause) override;

 private:
  Routine JoinRoutine();
  RoutineHandle joining_;
};

}  // namespace egress::net
