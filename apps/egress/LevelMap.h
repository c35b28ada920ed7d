#pragma once

#include <filesystem>
#include <string>

namespace egress {
class App;
}

namespace egress::levelmap {

// The frame around the level's plan.
struct MapLayout {
  static constexpr int Margin = 20;
  static constexpr int HeaderHeight = 50;  // title and scale bar above the plan
  static constexpr int LegendWidth = 280;  // the legend right of the plan
};

struct MapOptions {
  float pixelsPerMetre = 10;  // [1, 100]
  float navCell = 0.25f;      // metres between nav mesh samples
};

struct MapResult {
  int width = 0, height = 0;
  float extentX = 0, extentZ = 0;  // metres of the plan
  float minX = 0, maxZ = 0;        // the plan's north-west corner, in world metres
  double loadMilliseconds = 0;     // the scene with its nav mesh
  int navPolygons = 0;
  std::string error;
};

// Loads a level scene on the device and draws it seen from above, north (+z) up: floors,
// walls, furniture, door openings, the nav mesh, spawn, waiting and enemy respawn areas,
// way points, the enemy spawn point, the way out the level table gives (each exit entry
// with the value that opens it, or the keypad, kitty or scanner), the marked places with
// their names, and a legend. Writes the picture as a PNG.
MapResult DrawLevelMap(App& app, const std::string& sceneName, const std::filesystem::path& out,
                       const MapOptions& options = {});

}  // namespace egress::levelmap
