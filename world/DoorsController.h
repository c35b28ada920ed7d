#pragma once

#include <vector>

#include "platform/room/RoomCallbacks.h"

namespace egress::world {

class DoorHandler;
class DrawerHandler;

// The doors and drawers of one level: numbers them (the same on every peer, as every peer
// runs the same scene), applies the door and drawer events of the other peers, and tells a
// player who enters the room which doors stand open. Every event is checked on arrival:
// its payload, the identifier, and for a door opened by an enemy that the sender is the
// current master client; a bad one is ignored with a log line.
class DoorsController : public room::RoomCallbackComponent {
 public:
  static constexpr int FirstDoorID = 100;
  static constexpr int FirstDrawerID = 1000;

  std::vector<Ref<DoorHandler>> doors;      // defines the door identifiers
  std::vector<Ref<DoorHandler>> realDoors;  // the doors a newcomer is told about
  std::vector<Ref<DrawerHandler>> drawers;  // defines the drawer identifiers
  std::vector<int> doorIds, drawerIds;
  bool initialised = false;  // a newcomer's list of open doors has been applied

  // Tells the joining player which of realDoors stand open (as they will once they have
  // swung), in list order; nothing when none does.
  void SyncDoors(const room::Player& joining);

  DoorHandler* FindDoor(int doorID) const;
  DrawerHandler* FindDrawer(int drawerID) const;

 protected:
  void Awake() override;
  void OnJoinedRoom() override;
  void OnPlayerEntered(const room::Player& player) override;
  void OnEventReceived(uint8_t code, const room::Value& payload, int32_t sender) override;

 private:
  void OnDoorEvent(const room::Value& payload, int32_t sender);
  void OnDrawerEvent(const room::Value& payload, int32_t sender);
  void OnOpenDoors(const room::Value& payload, int32_t sender);
  void Refuse(int code, int32_t sender, const std::string& why) const;
};

}  // namespace egress::world
