#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/GameManager.h"
#include "core/LevelTable.h"
#include "enemies/AICharacterControl.h"
#include "net/ConnectionHandler.h"
#include "net/tests/GameScenario.h"
#include "net/tests/GameStartLevel.h"
#include "platform/engine/App.h"
#include "platform/room/NetworkView.h"
#include "platform/ui/Text.h"
#include "player/SyncPlayer.h"
#include "world/ReferenceHolder.h"

// A flat arena of 80 x 80 m for the monsters, played as "Level0" with the shipped avatar
// and monster templates: the waiting room far off at z = 30, four way points around the
// middle, the monsters' respawn point at (0, 0, -30) and one wall, 6 m wide, at z = 10.
namespace egress::enemies::testing {

inline constexpr const char* Arena = R"({"scene": "Level0", "format": 1,
 "settings": {"navigation": {"agentRadius": 0.4, "agentHeight": 1.8, "agentMaxClimb": 0.4,
                             "agentMaxSlope": 45}},
 "objects": [
  {"name": "Level", "children": [
    {"name": "Registry", "components": [{"type": "ReferenceHolder",
      "wayPoints": ["WayPoints/WP_001", "WayPoints/WP_002", "WayPoints/WP_003", "WayPoints/WP_004"],
      "SpawnAreas": ["Areas/Spawn0", "Areas/Spawn1"], "WaitingArea": "Areas/Waiting",
      "enemySpawnPoint": "Areas/EnemySpawnPoint", "NotiText": "Hud/Canvas/NotiText",
      "helpMsgTxt": "Hud/Canvas/HelpBox/HelpMsgTxt", "hideMenu": "Hud/Canvas/HideMenu",
      "_dangerIndicator": "Hud/Canvas/DangerIndicator", "stoneText":
      "Hud/Canvas/StoneBox/StoneCounter/StoneText", "stoneUI": "Hud/Canvas/StoneUI",
      "weaponUI": "Hud/Canvas/WeaponUI"}]},
    {"name": "Queue", "components": [{"type": "NetworkView", "viewId": 1},
      {"type": "QueueManager", "waitText": "Hud/Canvas/WaitText",
       "flashPanel": "Hud/Canvas/FlashPanel", "countText": "Hud/Canvas/CountText"}]},
    {"name": "SceneHandler", "components": [{"type": "SceneHandler"}]},
    {"name": "Readiness", "components": [{"type": "ReadyOnSceneLoaded"}]},
    {"name": "Menu", "components": [{"type": "GameMenuHandler"}]},
    {"name": "Chat", "components": [{"type": "RoomChat"}]},
    {"name": "AvatarSpawner", "components": [{"type": "AvatarSpawner",
      "avatarTemplate": "PlayerAvatar"}]}]},
  {"name": "MainCamera", "tag": "MainCamera", "position": [0, 1.6, 30], "components": [
    {"type": "Camera"}, {"type": "AudioListener"},
    {"type": "CameraController", "anchorOffset": [0, 1.6, 0]}]},
  {"template": "HUD", "name": "Hud"},
  {"name": "Geometry", "children": [
    {"name": "Floor", "static": true, "position": [0, -0.1, 0],
     "components": [{"type": "BoxCollider", "size": [80, 0.2, 80]}]},
    {"name": "Wall", "static": true, "position": [0, 1.5, 10],
     "components": [{"type": "BoxCollider", "size": [6, 3, 0.3]}]}]},
  {"name": "Areas", "children": [
    {"name": "Spawn0", "position": [-30, 0.6, 30],
     "components": [{"type": "BoxCollider", "isTrigger": true, "size": [4, 1, 4]}]},
    {"name": "Spawn1", "position": [-30, 0.6, 30],
     "components": [{"type": "BoxCollider", "isTrigger": true, "size": [4, 1, 4]}]},
    {"name": "Waiting", "position": [30, 0.6, 30],
     "components": [{"type": "BoxCollider", "isTrigger": true, "size": [6, 1, 6]}]},
    {"name": "EnemySpawnPoint", "position": [0, 0, -30]}]},
  {"name": "WayPoints", "children": [
    {"name": "WP_001", "position": [-10, 0, -10]}, {"name": "WP_002", "position": [10, 0, -10]},
    {"name": "WP_003", "position": [10, 0, -20]}, {"name": "WP_004", "position": [-10, 0, -20]}]}
]})";

// The arena with a spawner of Bacteria and three spawn points: 17 m in front of a player at
// (0, 0, -5), 25 m behind that player in plain view, and 25 m in front behind the wall.
// The arena with more top-level objects (a JSON list's entries, without the brackets).
inline std::string ArenaWith(std::string_view objects) {
  std::string text = Arena;
  const std::string_view end = "\n]}";
  text.replace(text.rfind(end), end.size(), ",\n" + std::string(objects) + "\n]}");
  return text;
}

inline std::string ArenaWithSpawner() {
  return ArenaWith(R"(
  {"name": "Spawner", "components": [{"type": "AiInstantiater", "AiToInstantiate": "Bacteria",
    "waypointSearchRadius": 45, "WayPointMask": ["SpawnPoint"],
    "checkPlayerVisibilityMask": ["Default", "Character"]}]},
  {"name": "SpawnPoints", "children": [
    {"name": "Near", "position": [0, 1, 12], "tag": "SpawnPoint", "layer": "SpawnPoint",
     "components": [{"type": "SphereCollider", "isTrigger": true, "radius": 0.5}]},
    {"name": "InView", "position": [0, 1, -30], "tag": "SpawnPoint", "layer": "SpawnPoint",
     "components": [{"type": "SphereCollider", "isTrigger": true, "radius": 0.5}]},
    {"name": "Hidden", "position": [0, 1, 20], "tag": "SpawnPoint", "layer": "SpawnPoint",
     "components": [{"type": "SphereCollider", "isTrigger": true, "radius": 0.5}]}]})");
}

// Players of one private room in the arena, on the in-process server.
class MonsterArena {
 public:
  net::testing::GameScenario game;

  explicit MonsterArena(double latency = 0, const std::string& level = Arena) : game(latency) {
    namespace fs = std::filesystem;
    fs::copy(fs::path(EGRESS_SOURCE_DIR) / "levels", game.Dir().path() / "levels",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    game.Dir().Write("levels/StartMenu.json", net::testing::StartMenu);
    game.Dir().Write("levels/Level0.json", level);
  }

  net::testing::GameScenario::Device& Join(const std::string& name) {
    net::testing::GameScenario::Device& d = game.AddDevice(name);
    {
      App::Scope scope(*d.app);
      d.app->scenes().LoadScene("StartMenu");
      d.app->Find("Menu/JoinName")->GetComponent<ui::Text>()->text = "arena";
      auto& menu = *d.app->FindObjectOfType<net::ConnectionHandler>();
      menu.InitConnection(false, name);
      menu.SetMap(core::LevelTable::Of(*d.app).LevelNumberOf("Level0", 0));
      menu.JoinPrivateRoom();
    }
    if (!game.RunUntil([&] { return Avatar(d) != nullptr; }, 15)) {
      std::string tail;
      const auto& lines = d.app->log().Captured();
      for (size_t i = lines.size() > 25 ? lines.size() - 25 : 0; i < lines.size(); ++i)
        tail += "\n  " + lines[i];
      ADD_FAILURE() << name << " did not reach the arena; the end of its log:" << tail;
    }
    return d;
  }

  // The device's own avatar, once it is in the arena.
  static player::SyncPlayer* Avatar(net::testing::GameScenario::Device& d) {
    App::Scope scope(*d.app);
    if (!d.Room().InRoom() || d.app->scenes().GetActiveScene().name != "Level0") return nullptr;
    for (auto* p : d.app->FindObjectsOfType<player::SyncPlayer>())
      if (p->IsMine()) return p;
    return nullptr;
  }

  // Puts a device's player at (x, 0, z), facing +z, on every peer.
  void Place(net::testing::GameScenario::Device& d, float x, float z) {
    player::SyncPlayer* p = Avatar(d);
    App::Scope scope(*d.app);
    p->Teleport(Vector3(x, 0, z));
    game.RunFor(0.5);
  }

  // A monster of the template created by the master at (x, 0, z), facing +z.
  AICharacterControl* Spawn(net::testing::GameScenario::Device& master, const std::string& kind,
                            float x, float z) {
    App::Scope scope(*master.app);
    GameObject* monster =
        master.Room().InstantiateRoomObject(kind, Vector3(x, 0, z), Quaternion::Identity());
    return monster ? monster->GetComponent<AICharacterControl>() : nullptr;
  }

  // Every line a device logged that contains the text.
  static int LogLines(net::testing::GameScenario::Device& d, std::string_view text) {
    int n = 0;
    for (const std::string& line : d.app->log().Captured())
      if (line.find(text) != std::string::npos) ++n;
    return n;
  }

  // The copy of a monster (by view id) on a device.
  static AICharacterControl* Copy(net::testing::GameScenario::Device& d, int viewId) {
    room::NetworkView* view = d.Room().FindView(viewId);
    return view ? view->GetComponent<AICharacterControl>() : nullptr;
  }
};

}  // namespace egress::enemies::testing
