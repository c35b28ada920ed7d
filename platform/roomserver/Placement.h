#pragma once

#include <string>

#include "platform/room/Messages.h"

namespace egress::roomserver {

// Where a matchmaking request (create, join, join-or-create, random join) is served.
struct Placement {
  enum class Kind {
    Here,      // this server handles it as it always does
    Redirect,  // the node at `address` holds the room, or will create it
    Refuse,    // answered OperationFailed with `code` and `why`
  };
  Kind kind = Kind::Here;
  std::string address;
  std::string roomName;
  room::ErrorCode code = room::ErrorCode::Ok;
  std::string why;

  static Placement Refused(room::ErrorCode code, std::string why) {
    Placement p;
    p.kind = Kind::Refuse;
    p.code = code;
    p.why = std::move(why);
    return p;
  }
};

// Decides where a request of a connection that is in no room goes. Without one, a server
// serves every room itself; with one, it is the lobby of several nodes.
class RoomPlacer {
 public:
  virtual ~RoomPlacer() = default;
  // `request` is a CreateRoom, JoinRoom, JoinOrCreateRoom or JoinRandomRoom.
  virtual Placement Place(const std::string& region, const room::ToServer& request, double now) = 0;
};

}  // namespace egress::roomserver
