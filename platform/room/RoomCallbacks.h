#pragma once

#include <string>

#include "platform/engine/Component.h"
#include "platform/room/RoomClient.h"

namespace egress::room {

class NetworkView;

// What the game hears from the room service, on the App's main thread, in arrival
// order. Every hook has an empty default; override the ones you need.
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
