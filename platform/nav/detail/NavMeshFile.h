#pragma once

// Inside the navigation module only: finished nav tiles stored on disk, so that a level
// whose geometry has not changed is loaded instead of built.

#include <filesystem>
#include <memory>
#include <string>

#include "platform/nav/detail/NavTileCache.h"

namespace egress::nav::detail {

// A file holds the exact build input it was made from (NavTileCache::KeyOf) and the tiles
// the builder made of it, with a checksum over both. Files are named after a hash of the
// input, so one folder serves every level and every settings.
std::string NavMeshFileName(const std::string& key);

enum class NavFileOutcome { Loaded, Missing, Stale, Corrupt };

struct NavFileRead {
  NavFileOutcome outcome = NavFileOutcome::Missing;
  std::shared_ptr<const NavTileCache::Tiles> tiles;  // when Loaded
  std::string why;                                   // when Stale or Corrupt
};

// The tiles of the file when it was written for exactly this input. Nothing in the file is
// trusted before its size, checksum and every tile's layout have been checked.
NavFileRead ReadNavMeshFile(const std::filesystem::path& file, const std::string& key);

// Writes the file (through a temporary beside it, so a reader never sees half of one);
// false with why.
bool WriteNavMeshFile(const std::filesystem::path& file, const std::string& key,
                      const NavTileCache::Tiles& tiles, std::string& error);

// The first thing wrong with one tile's Detour data (its header, the size its counts
// give, the indices its polygons and detail meshes hold), or "".
std::string CheckTileData(const NavTileCache::Tile& tile);

}  // namespace egress::nav::detail
