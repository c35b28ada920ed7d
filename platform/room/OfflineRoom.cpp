/*
 * Runs a room server in-process on a simulated network; the server is built on the listening
 * transport, and Service advances the network's clock before the server works.
 */
#include "platform/room/OfflineRoom.h"

namespace egress::room {

OfflineRoom::OfflineRoom() {
  serverSide_ = network_.Listen(Address);
  roomserver::ServerConfig config;
  config.regions = {Region};
  config.maxUsers = 1;
  config.maxPeerTimeoutMs = config.peerTimeoutMs = 24 * 3600 * 1000;  // it cannot be lost
  config.seed = 1;
  server_ = std::make_unique<roomserver::RoomServer>(config, *serverSide_);
  clientSide_ = network_.CreateClient("local");
}

void OfflineRoom::Service(double now) {
  network_.SetTime(now);
  server_->Service(now);
}

}  // namespace egress::room
