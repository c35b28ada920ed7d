#pragma once

// Inside the navigation module only: turns gathered geometry into a tiled nav mesh.

#include <memory>
#include <string>

#include "platform/nav/NavGeometry.h"
#include "platform/nav/NavSettings.h"
#include "platform/nav/detail/NavMeshData.h"

namespace egress::nav::detail {

struct NavBuildStats {
  int tiles = 0;     // tiles that hold polygons
  int polygons = 0;  // polygons over all tiles
};

// The nav mesh of the geometry, or null with the reason in error (bad input, a level too
// large for the tile grid, a step of the build that failed). Geometry with nothing
// walkable gives a mesh without polygons.
std::unique_ptr<NavMeshData> BuildNavMesh(const NavGeometryBuilder& geometry,
                                          const NavSettings& settings, std::string& error,
                                          NavBuildStats* stats = nullptr);

}  // namespace egress::nav::detail
