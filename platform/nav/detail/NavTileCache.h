#pragma once

// Inside the navigation module only.

#include <cstddef>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/nav/NavGeometry.h"
#include "platform/nav/NavSettings.h"

namespace egress::nav::detail {

// The finished tiles of the last few nav meshes built in this process. The devices of one
// process (the bots of a simulation, the peers of a test) load the same levels and would
// each build the same mesh; the second one copies the tiles instead. Only Detour's tile
// data as it left the builder is kept, and every device's mesh gets its own copy, so the
// devices still share nothing that changes.
class NavTileCache {
 public:
  struct Tile {
    std::vector<unsigned char> data;  // Detour tile data before any mesh took it
    int polygons = 0;
  };
  using Tiles = std::vector<Tile>;

  static NavTileCache& Process();

  // The exact input of a build: every box, triangle and setting, byte for byte.
  static std::string KeyOf(const NavGeometryBuilder& geometry, const NavSettings& settings);
  std::shared_ptr<const Tiles> Find(const std::string& key);
  void Store(std::string key, std::shared_ptr<const Tiles> tiles);
  // Forgets every mesh: the next build of each is made afresh.
  void Clear();

  // The folder of baked nav files (NavMeshFile) looked in before a mesh is built:
  // $EGRESS_NAV_DATA when set, else the one the build wrote; empty for none.
  std::filesystem::path BakedFolder();
  void SetBakedFolder(std::filesystem::path folder);

 private:
  static constexpr size_t Capacity = 4;  // levels; the oldest goes first
  std::mutex mutex_;
  std::deque<std::pair<std::string, std::shared_ptr<const Tiles>>> entries_;
  std::filesystem::path bakedFolder_ = DefaultBakedFolder();
  static std::filesystem::path DefaultBakedFolder();
};

}  // namespace egress::nav::detail
