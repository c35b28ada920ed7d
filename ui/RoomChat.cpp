/*
 * Writes the death line it is given to the log, behind a fixed prefix.
 */
#include "ui/RoomChat.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Log.h"

namespace egress::menu::Chat {

void RoomChat::SendDeathMsg(const std::string& msg) {
  log().Info("Death line: " + msg);
}

EGRESS_REGISTER_COMPONENT(RoomChat) {}

}  // namespace egress::menu::Chat
