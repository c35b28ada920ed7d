#pragma once

#include <string>
#include <string_view>

// The files of a small level for game-start tests: a start menu with the connection
// handler, the online buttons and the two room-name inputs; "Level0" with a registry, two
// spawn areas, a waiting area, the queue with its view, the avatar spawn and the display
// lines, the main camera; the same level under another scene name, for a level change; and
// the player's avatar with its camera anchor.
namespace egress::net::testing {

inline constexpr int Level0Number = 9;  // any number past the table plays "Level0"

inline constexpr const char* BuildList = R"({"scenes": ["StartMenu", "Level0", "CaveSystem"]})";
inline constexpr const char* StartMenu = R"({"scene": "StartMenu", "objects": [
  {"name": "Menu", "components": [{"type": "ConnectionHandler", "loading": "Menu/Loading",
     "createRoomNameTxt": "Menu/CreateName", "joinRoomNameTxt": "Menu/JoinName"},
     {"type": "OnlineMenu"}],
   "children": [{"name": "Loading", "active": false},
                {"name": "CreateName", "components": [{"type": "Text"}]},
                {"name": "JoinName", "components": [{"type": "Text"}]}]}
]})";
inline constexpr const char* Level0 = R"({"scene": "Level0", "objects": [
  {"name": "Registry", "components": [{"type": "ReferenceHolder",
    "SpawnAreas": ["Areas/Spawn0", "Areas/Spawn1"], "WaitingArea": "Areas/Waiting",
    "NotiText": "Hud/Noti"}]},
  {"name": "Areas", "children": [
    {"name": "Spawn0", "position": [20, 1, 0],
     "components": [{"type": "BoxCollider", "isTrigger": true, "size": [4, 2, 4]}]},
    {"name": "Spawn1", "position": [-20, 1, 0],
     "components": [{"type": "BoxCollider", "isTrigger": true, "size": [4, 2, 4]}]},
    {"name": "Waiting", "position": [0, 1, 40],
     "components": [{"type": "BoxCollider", "isTrigger": true, "size": [6, 2, 6]}]}
  ]},
  {"name": "Queue", "components": [{"type": "NetworkView", "viewId": 1},
    {"type": "QueueManager", "waitText": "Hud/Wait", "flashPanel": "Hud/Flash",
     "countText": "Hud/Count"}]},
  {"name": "Spawner", "components": [{"type": "AvatarSpawner", "avatarTemplate": "PlayerAvatar"}]},
  {"name": "MainCamera", "tag": "MainCamera", "components": [{"type": "CameraController"}]},
  {"name": "Readiness", "components": [{"type": "ReadyOnSceneLoaded"}, {"type": "SceneHandler"}]},
  {"name": "Hud", "children": [
    {"name": "Noti", "active": false, "components": [{"type": "Text"}]},
    {"name": "Wait", "components": [{"type": "Text", "text": "Waiting for players"}]},
    {"name": "Flash", "active": false},
    {"name": "Count", "active": false, "components": [{"type": "Text"}]}
  ]}
]})";
// "Level0" under another scene name: the level the master loads next.
inline std::string LevelNamed(std::string_view scene) {
  std::string text = Level0;
  const std::string_view name = R"("scene": "Level0")";
  text.replace(text.find(name), name.size(), R"("scene": ")" + std::string(scene) + "\"");
  return text;
}
inline constexpr const char* NextLevel = "CaveSystem";

inline constexpr const char* Avatar =
    R"({"template": "PlayerAvatar", "object": {"name": "PlayerAvatar",
  "tag": "Player", "components": [{"type": "NetworkView"}, {"type": "NetworkedTransform"},
  {"type": "AvatarNetworkLink"}],
  "children": [
    {"name": "ScannerZone", "tag": "Scanner",
     "components": [{"type": "SphereCollider", "isTrigger": true, "radius": 6}]},
    {"name": "OutlinerZone", "tag": "Outliner",
     "components": [{"type": "SphereCollider", "isTrigger": true, "radius": 2.5}]},
    {"name": "CameraAnchor", "position": [0, 1.55, 0]}]}})";

}  // namespace egress::net::testing
