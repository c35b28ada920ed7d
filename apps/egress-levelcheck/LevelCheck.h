#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace egress {
class App;
}

namespace egress::levelcheck {

// What checking one level found, and what it cost to load.
struct LevelReport {
  std::string scene;
  std::vector<std::string> problems;  // "Areas/SpawnArea_1: ..." one line each
  double loadMilliseconds = 0;        // the scene and its nav mesh
  size_t objects = 0;
  size_t wayPoints = 0;
  size_t exits = 0;
  size_t paths = 0;  // nav mesh paths asked for
  int navPolygons = 0;
};

// Loads the scene into the device, as the game does (its nav mesh built from its static
// boxes), and checks that it can be played:
//   - the level registry, the waiting-area manager with its network view, the scene's
//     handler and readiness components are there and refer to what they need;
//   - the exit entries its rules ask for are there, each hidden by its wall, which shuts
//     the opening and leaves it clear when taken away;
//   - no spawn, waiting or enemy respawn area puts a standing agent into a wall or
//     furniture, and each stands on a floor; every door mark is an opening 1.2 m wide and
//     2.2 m high;
//   - from every spawn area and from the waiting area (through its door) the nav mesh leads
//     to every exit entry (or the level's end object) and every way point;
//   - every material named by a renderer is in the material table; scene views have
//     distinct ids;
//   - every switch's clickSound is a clip of the sound table and every junk spawner's
//     spawnObj a template.
// A scene that is not in the device's build list is added to it.
LevelReport CheckLevel(App& app, const std::string& scene);
// The same for a scene file, wherever it lives: that file is loaded under its own name,
// with the device's build list, templates and materials.
LevelReport CheckLevelFile(App& app, const std::filesystem::path& file);
// Whether the device's level table has a level row for a scene, to check it by.
bool IsLevel(App& app, const std::string& scene);
// What a sound level showed: "loaded with its nav mesh in 12 ms; 707 objects, ...".
std::string Describe(const LevelReport& report);

}  // namespace egress::levelcheck
