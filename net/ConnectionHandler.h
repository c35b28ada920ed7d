#pragma once

#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/room/RoomCallbacks.h"

namespace egress::ui {
class Dropdown;
class Text;
}  // namespace egress::ui

namespace egress::net {

// The start menu's way into a game: the region choice, random matchmaking by level, a
// private room by name, the offline room, the room options and properties a new room
// gets, and the level scene the master client loads once a room is joined (the level
// numbers and the properties drawn for a room are the level table's).
class ConnectionHandler : public room::RoomCallbackComponent {
 public:
  // The region list; the index is stored under "region". 0 lets the service pick.
  enum class Regions { recommended = 0, asia = 1, us = 2, eu = 3, sa = 4, ru = 5, jp = 6 };

  Ref<GameObject> loading;
  Ref<ui::Text> createRoomNameTxt;
  Ref<ui::Text> joinRoomNameTxt;
  bool isOfflineMode = false;
  std::string _playerName = "player";
  Ref<ui::Dropdown> _dropdown;
  Ref<ui::Dropdown> _dropdownDialog;
  int mapId = 0;
  int myRegion = 0;

  void InitConnection(bool offline, const std::string& playerName);
  void SetMap(int levelNumber);
  void JoinRandomRoom();
  void JoinPrivateRoom();
  void CreatePrivateRoom();
  bool CanAccessNetwork();
  room::RoomOptions GetRoomOptions();
  void DropdownValueChanged(int value);

  // The region asked of the room service for a region index ("" lets it pick).
  static std::string RegionName(int index);

 protected:
  void Awake() override;
  void Start() override;
  void OnConnectedToMaster() override;
  void OnJoinedRoom() override;
  void OnLeftRoom() override;
  void OnJoinRoomFailed(room::ErrorCode code, const std::string& message) override;
  void OnCreateRoomFailed(room::ErrorCode code, const std::string& message) override;
  void OnJoinRandomFailed(room::ErrorCode code, const std::string& message) override;
  void OnDisconnected(room::DisconnectCause cause) override;

 private:
  void Connect(int keepAliveMs, int region, bool showLoading);
  void JoinPrivate(const Ref<ui::Text>& nameText);
  void StartOffline();
  void ShowLoading(bool shown);
  void Report(const std::string& event);
  Routine RandomRoomRoutine();
  Routine PrivateRoomRoutine(std::string roomName);
  Routine OfflineRoutine();
  bool WaitingForLobby() const;
  void JoinLobbyWhenOnline();
};

}  // namespace egress::net

template <>
struct egress::EnumNames<egress::net::ConnectionHandler::Regions> {
  using R = egress::net::ConnectionHandler::Regions;
  static constexpr std::pair<std::string_view, R> items[] = {{"recommended", R::recommended},
                                                             {"asia", R::asia},
                                                             {"us", R::us},
                                                             {"eu", R::eu},
                                                             {"sa", R::sa},
                                                             {"ru", R::ru},
                                                             {"jp", R::jp}};
};
