#pragma once

#include <string>

namespace egress::player {

// What the avatar asks of the interface layer, which is built on top of it: the level's
// pause menu (GameMenuHandler) and its chat (RoomChat) implement these, and the avatar
// finds them as components through them, so the player layer never includes the
// interface layer.

// The level's pause menu: the revival after a death, the way back to the start menu.
class PauseMenu {
 public:
  virtual ~PauseMenu() = default;
  // Brings the local player back at a spawn point 2 s later.
  virtual void ShowTryAgainDialog() = 0;
  // Leaves the room (or the offline game) for the start menu.
  virtual void MainMenu() = 0;
};

// The level's chat, as far as a death is concerned.
class DeathAnnouncer {
 public:
  virtual ~DeathAnnouncer() = default;
  // A death line for every player; msg holds a player's nickname, untrusted text.
  virtual void SendDeathMsg(const std::string& msg) = 0;
};

}  // namespace egress::player
