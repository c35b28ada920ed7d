#pragma once

#include <string>

#include "platform/roomdirectory/Directory.h"
#include "platform/roomserver/Placement.h"
#include "platform/roomserver/RoomServer.h"

namespace egress::roomdirectory {

// A game node's check of the rooms it is asked to make. The lobby claims a new room's name
// for the node it sends the client to; a client that connects to the node without the lobby
// could otherwise make a second room of a name another node holds, or rooms the lobby never
// placed. So a node makes a room only under its own claim: a name claimed for another node
// is refused (RoomExists), one claimed for none, and a room without a name, are refused as
// not placed here (NotAllowed). Rooms the node already holds are joined as ever.
class NodeAdmission : public roomserver::RoomPlacer {
 public:
  NodeAdmission(Directory& directory, std::string nodeId, roomserver::RoomServer& server)
      : directory_(directory), nodeId_(std::move(nodeId)), server_(server) {}

  roomserver::Placement Place(const std::string& region, const room::ToServer& request,
                              double now) override;

 private:
  roomserver::Placement Create(const std::string& region, const std::string& name);

  Directory& directory_;
  std::string nodeId_;
  roomserver::RoomServer& server_;
};

}  // namespace egress::roomdirectory
