#pragma once

// Inside the navigation module only: turns gathered geometry into a tiled nav mesh.

#include <filesystem>
#include <memory>
#include <string>

#include "platform/nav/NavGeometry.h"
#include "platform/nav/NavSettings.h"
#include "platform/nav/detail/NavMeshData.h"

namespace egress::nav::detail {

struct NavBuildStats {
  int tiles = 0;     // tiles that hold polygons
  int polygons = 0;  // polygons over all tiles
  // Where the tiles came from: an earlier build of the same input in this process, the
  // baked file, or the builder.
  enum class Source { Shared, Loaded, Built } source = Source::Built;
  std::filesystem::path file;  // the baked file looked for (or written); empty for none
  std::string bakedProblem;    // why a baked file that was there could not be used
};

// The nav mesh of the geometry, or null with the reason in error (bad input, a level too
// large for the tile grid, a step of the build that failed). Geometry with nothing
// walkable gives a mesh without polygons.
std::unique_ptr<NavMeshData> BuildNavMesh(const NavGeometryBuilder& geometry,
                                          const NavSettings& settings, std::string& error,
                                          NavBuildStats* stats = nullptr);

// Writes the baked file of the input's tiles into folder (named after the input, see
// NavMeshFile), building them unless this process has them already; false with error.
bool BakeNavMesh(const NavGeometryBuilder& geometry, const NavSettings& settings,
                 const std::filesystem::path& folder, std::string& error,
                 NavBuildStats* stats = nullptr);

}  // namespace egress::nav::detail
