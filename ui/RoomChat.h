#pragma once

#include <string>

#include "platform/engine/Component.h"
#include "player/LevelHooks.h"

namespace egress::menu::Chat {

// The room's chat. For now it carries the death line only, written to the log: the
// nickname (made literal, it cannot colour the line) followed by " was caught.".
class RoomChat : public Component, public player::DeathAnnouncer {
 public:
  void SendDeathMsg(const std::string& msg) override;
};

}  // namespace egress::menu::Chat
