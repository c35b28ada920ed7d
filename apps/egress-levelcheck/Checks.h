#pragma once

#include <string>
#include <utility>
#include <vector>

#include "apps/egress-levelcheck/LevelCheck.h"
#include "core/LevelTable.h"
#include "platform/math/Vector3.h"

namespace egress {
class App;
class GameObject;
namespace world {
class ReferenceHolder;
}
}  // namespace egress

namespace egress::levelcheck {

// Agents and players: radius and height (the scene's nav settings use the same).
inline constexpr float AgentRadius = 0.4f;
inline constexpr float AgentHeight = 1.8f;

// A point players must get to, or start from, with the name it is reported by.
struct Place {
  std::string name;
  Vector3 position;
};

// What the checks share about the loaded level.
struct CheckState {
  App& app;
  LevelReport& report;
  const core::LevelRow& rules;  // the level table's row of the scene
  int sceneHandle = 0;
  world::ReferenceHolder* registry = nullptr;
  std::vector<Place> starts;   // spawn areas and the waiting area
  std::vector<Place> targets;  // way points, exit entries, the end object

  void Problem(const std::string& where, const std::string& what) {
    report.problems.push_back(where + ": " + what);
  }
  // An object of the scene by path, active or not; null when there is none.
  GameObject* Find(const std::string& path) const;
};

// An object of a loaded scene by path ("Marks/Keypad"), active or not; null when there is
// none.
GameObject* FindInScene(App& app, int sceneHandle, const std::string& path);

void CheckRegistry(CheckState& state);
void CheckLevelObjects(CheckState& state);
void CheckAreas(CheckState& state);
void CheckDoors(CheckState& state);
void CheckExits(CheckState& state);
void CheckPaths(CheckState& state);
void CheckHideSpots(CheckState& state);
void CheckMachines(CheckState& state);

}  // namespace egress::levelcheck
