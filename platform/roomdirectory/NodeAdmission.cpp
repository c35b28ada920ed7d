/*
 * Decides whether this node may make a room, from the rooms it already holds and the claim in the
 * directory. An empty Placement lets the server carry on with the request; the other outcomes are
 * refusals.
 */
#include "platform/roomdirectory/NodeAdmission.h"

namespace egress::roomdirectory {

using room::ErrorCode;
using roomserver::Placement;

Placement NodeAdmission::Create(const std::string& region, const std::string& name) {
  if (name.empty()) {
    return Placement::Refused(
        ErrorCode::NotAllowed,
        "this node makes only the rooms the lobby places on it: connect to the lobby");
  }
  // A room of this node: the server joins it, or says it exists.
  if (server_.Rooms().Find(region, name)) return {};
  // Asked only after the node's own rooms, so a room that exists here needs neither a live claim
  // nor a readable directory.
  std::string holder, error;
  if (!directory_.ClaimHolder(region, name, holder, error)) {
    return Placement::Refused(ErrorCode::Unavailable, "the room directory cannot be read");
  }
  if (holder == nodeId_) return {};
  if (!holder.empty())
    return Placement::Refused(ErrorCode::RoomExists, "room " + name + " is on another node");
  return Placement::Refused(ErrorCode::NotAllowed,
                            "room " + name + " was not placed on this node: connect to the lobby");
}

Placement NodeAdmission::Place(const std::string& region, const room::ToServer& request,
                               double /*now*/) {
  if (auto* create = std::get_if<room::CreateRoom>(&request)) return Create(region, create->name);
  // This request may make a room too, so it needs the same claim.
  if (auto* either = std::get_if<room::JoinOrCreateRoom>(&request)) {
    return Create(region, either->name);
  }
  return {};
}

}  // namespace egress::roomdirectory
