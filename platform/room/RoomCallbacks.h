#pragma once

#include <string>

#include "platform/engine/Component.h"
#include "platform/room/RoomClient.h"

namespace egress::room {

class NetworkView;

// What the game hears from the room service, on the App's main thread, in arrival
// order. Every hook has an empty default; override the ones you need.
//
// Joining (creating and rejoining included): OnJoinedRoom runs as soon as the room is
// joined (CurrentRoom() holds the room's whole state). Once the room's level is in place
// (at once, or when the level being loaded has loaded) the state at join comes through
// the change hooks: OnRoomPropertiesChanged with every room property, then
// OnPlayerPropertiesChanged once per player that has properties, then the room's buffered
// calls. A watcher of keys needs no other path to see the state a joiner finds.
class RoomCallbacks {
 public:
  virtual ~RoomCallbacks() = default;
  virtual void OnConnectedToMaster() {}
  virtual void OnDisconnected(DisconnectCause /*cause*/) {}
  virtual void OnJoinedLobby() {}
  virtual void OnJoinedRoom() {}
  virtual void OnCreateRoomFailed(ErrorCode /*code*/, const std::string& /*message*/) {}
  virtual void OnJoinRoomFailed(ErrorCode /*code*/, const std::string& /*message*/) {}
  virtual void OnJoinRandomFailed(ErrorCode /*code*/, const std::string& /*message*/) {}
  virtual void OnLeftRoom() {}
  virtual void OnPlayerEntered(const Player& /*player*/) {}
  // player.isInactive tells whether it may come back within the player time-to-live.
  virtual void OnPlayerLeft(const Player& /*player*/) {}
  virtual void OnMasterClientSwitched(const Player& /*newMaster*/) {}
  virtual void OnRoomPropertiesChanged(const Properties& /*changed*/) {}
  virtual void OnPlayerPropertiesChanged(const Player& /*player*/, const Properties& /*changed*/) {}
  virtual void OnEventReceived(uint8_t /*code*/, const Value& /*payload*/, int32_t /*sender*/) {}
  virtual void OnOwnershipRequested(NetworkView& /*view*/, int32_t /*requester*/) {}
  virtual void OnOwnershipTransferred(NetworkView& /*view*/, int32_t /*previousOwner*/) {}
  virtual void OnOwnershipFailed(NetworkView& /*view*/, int32_t /*owner*/) {}
};

// A component that hears the room service while it is enabled.
class RoomCallbackComponent : public Component, public RoomCallbacks {
 protected:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace egress::room
