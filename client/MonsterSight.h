#pragma once

#include <string>

namespace egress {
class App;
class GameObject;
}  // namespace egress

namespace egress::client {

// A developer's view of the level's monsters through the main camera: whether one is in
// sight, and one brought in before the player's eyes (to look at a monster's build, its
// chase or its swing without waiting for the level's spawner to send one).
class MonsterSight {
 public:
  // Farther than this the fog has taken most of a monster's light.
  static constexpr float SightRange = 15;
  // How far ahead a monster is brought when nothing says otherwise, and the least room.
  static constexpr float DefaultAhead = 4;
  static constexpr float LeastAhead = 1.5f;

  // The first monster (an active object tagged "EnemyAI") whose middle lies inside the
  // main camera's picture within SightRange, with nothing solid between the eye and it
  // but the camera's own avatar; null when none is.
  static GameObject* InView(App& device);

  // Brings a monster in on the floor `metres` ahead of the main camera (nearer when a
  // wall stands before that), facing the camera, and sends it toward the camera's avatar:
  // the level's own monster (that of its spawner) unless `templateName` names another.
  // Only the master brings monsters in. Null with the reason when it cannot.
  static GameObject* SpawnAhead(App& device, float metres, const std::string& templateName,
                                std::string& error);
};

}  // namespace egress::client
