#pragma once

#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/room/RoomCallbacks.h"

namespace egress::physics {
class BoxCollider;
}
namespace egress::ui {
class Text;
}
namespace egress {
class AudioSource;
}

namespace egress::world {

// The registry of the loaded level: its spawn areas, way points, interface pieces and
// music, reached as GameManager.ReferenceHolder. It finds random spawn points, shows the
// short notifications of the local player and counts complaints against this player.
class ReferenceHolder : public room::RoomCallbackComponent {
 public:
  std::vector<Ref<GameObject>> wayPoints;
  std::vector<Ref<physics::BoxCollider>> SpawnAreas;
  Ref<physics::BoxCollider> WaitingArea;
  std::vector<Ref<physics::BoxCollider>> EnemyRespawnArea;
  RoutineHandle turnOffTextRoutine;
  Ref<GameObject> enemySpawnPoint;
  Ref<ui::Text> NotiText;
  bool canEscape = false;
  bool enableEnemies = false;  // scene setting; nothing reads it
  Ref<GameObject> weaponUI, stoneUI, hideMenu, GameOverUi;
  Ref<ui::Text> ammoText, stoneText, inventoryText, helpMsgTxt;
  Ref<GameObject> aimTransform;
  Ref<GameObject> _dangerIndicator;
  Ref<AudioSource> musicSrc;
  // The local player's avatar, set when it starts.
  Ref<GameObject> character;

  // A random point of the level's spawn area: the first one, unless the level table names
  // a room property that picks it ("ExitLevel0" in "Level0").
  Vector3 GetPlayerSpawnPoint();
  Vector3 GetWaitingAreaSpawnPoint();
  // A random point of a uniformly chosen enemy respawn area.
  Vector3 GetAIRespawnSpawnPoint();
  // A random point inside the box volume (drawn in its world bounds until one lies inside).
  Vector3 GetSpawnPoint(physics::BoxCollider& volume);

  // A notification line that stays 2 s after the latest one; ignored once an escape
  // notification shows.
  void ShowNoti(const std::string& text);
  // A notification that stays; ordinary ones are ignored from then on.
  void ShowEscapeNoti(const std::string& text);
  void RestartMusic();

 protected:
  void Awake() override;
  void Start() override;
  void OnEventReceived(uint8_t code, const room::Value& payload, int32_t sender) override;

 private:
  Routine LevelStart();
  Routine HideNotiAfter(double seconds);
  void CountComplaint(const std::string& reporterId);
  physics::BoxCollider* PlayerSpawnArea() const;
};

}  // namespace egress::world
