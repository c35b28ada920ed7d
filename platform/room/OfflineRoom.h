#pragma once

#include <memory>

#include "platform/room/SimNetwork.h"
#include "platform/roomserver/RoomServer.h"

namespace egress::room {

// Offline mode's room service: a room server inside the device, reached over an
// in-process link with no delay and no socket. The local client is alone and so the
// master of every room it makes.
class OfflineRoom {
 public:
  static constexpr const char* Address = "offline";
  static constexpr const char* Region = "offline";

  OfflineRoom();
  ClientTransport& ClientSide() { return *clientSide_; }
  void Service(double now);

 private:
  SimNetwork network_;
  std::unique_ptr<Transport> serverSide_;
  std::unique_ptr<roomserver::RoomServer> server_;
  std::unique_ptr<ClientTransport> clientSide_;
};

}  // namespace egress::room
