#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

namespace egress::nav {

// How the nav mesh of a scene is built: the size and reach of the agents it is made for,
// and the resolution of the voxel grid the walkable surface is found on. A scene file sets
// them in "settings": {"navigation": {...}} under the same names; what it leaves out keeps
// the default below.
struct NavSettings {
  float agentRadius = 0.4f;    // metres kept clear of walls [0.05, 5]
  float agentHeight = 1.8f;    // metres of headroom an agent needs [0.1, 20]
  float agentMaxClimb = 0.4f;  // highest step an agent walks up, metres [0, 5]
  float agentMaxSlope = 45;    // steepest walkable slope, degrees [0, 89]
  // Grid resolution in metres; 0 derives it from the agent radius: a quarter of it for the
  // cell size (so a 1 m door stays open for a 0.4 m agent), half the cell size for the
  // cell height. [0 or 0.02, 1]
  float cellSize = 0;
  float cellHeight = 0;
  // Width of a nav mesh tile in cells; the mesh is built tile by tile [16, 1024].
  int tileSize = 128;

  // The first value out of its range ("\"agentRadius\" must lie between 0.05 and 5"), or "".
  std::string Validate() const;

  float EffectiveCellSize() const;
  float EffectiveCellHeight() const;

  // The settings of a scene file's "navigation" object. Every key that is unknown, of the
  // wrong type or out of range is reported in problems (naming it) and keeps its default.
  static NavSettings FromJson(const nlohmann::json& navigation, std::vector<std::string>& problems);
};

}  // namespace egress::nav
