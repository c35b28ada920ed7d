#pragma once

#include <string>

#include "platform/engine/Component.h"

namespace egress::world {

// Places the local player's avatar when a level starts: in the waiting area when the room
// runs a countdown, otherwise at a spawn point of the level; the avatar is a networked
// object owned by this player, shown on every peer and removed when the player leaves.
// The main camera then looks through the avatar's eyes. It also publishes the player's
// skin.
class AvatarSpawner : public Component {
 public:
  std::string avatarTemplate = "PlayerAvatar";

 protected:
  void Start() override;

 private:
  Routine Spawn();
  void PublishSkin();
};

}  // namespace egress::world
