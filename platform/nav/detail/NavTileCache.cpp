/*
 * Keeps the tiles of recent nav mesh builds in memory under the exact bytes of their input, and
 * remembers the folder for baked files. A key from KeyOf goes to Find, and after a nullptr the
 * tiles obtained some other way go to Store under the same key. One mutex guards the entries and
 * the folder; the tiles are shared and const, so a caller reads them without the lock, even after
 * their entry is gone.
 */
#include "platform/nav/detail/NavTileCache.h"

#include <cstdlib>
#include <cstring>

namespace egress::nav::detail {

namespace {

template <class T>
void Append(std::string& key, const T& value) {
  char bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  key.append(bytes, sizeof(T));
}

void Append(std::string& key, Vector3 v) {
  Append(key, v.x);
  Append(key, v.y);
  Append(key, v.z);
}

}  // namespace

NavTileCache& NavTileCache::Process() {
  // Made on the first call, which is also when the environment is read for the baked folder.
  static NavTileCache cache;
  return cache;
}

std::string NavTileCache::KeyOf(const NavGeometryBuilder& geometry, const NavSettings& settings) {
  std::string key;
  key.reserve(64 + geometry.boxes().size() * 40 + geometry.triangleVertices().size() * 12);
  for (float f : {settings.agentRadius, settings.agentHeight, settings.agentMaxClimb,
                  settings.agentMaxSlope, settings.cellSize, settings.cellHeight})
    Append(key, f);
  Append(key, settings.tileSize);
  for (const auto* boxes : {&geometry.boxes(), &geometry.gates()}) {
    // The counts keep the key unambiguous: without them two boxes and one gate could give the same
    // bytes as one box and two gates. The vertices come last and need none.
    Append(key, boxes->size());
    for (const NavBox& box : *boxes) {
      Append(key, box.center);
      Append(key, box.size);
      for (float f : {box.rotation.x, box.rotation.y, box.rotation.z, box.rotation.w})
        Append(key, f);
    }
  }
  for (Vector3 v : geometry.triangleVertices())
    Append(key, v);
  return key;
}

std::shared_ptr<const NavTileCache::Tiles> NavTileCache::Find(const std::string& key) {
  std::lock_guard lock(mutex_);
  for (const auto& [k, tiles] : entries_)
    if (k == key) return tiles;
  return nullptr;
}

void NavTileCache::Store(std::string key, std::shared_ptr<const Tiles> tiles) {
  std::lock_guard lock(mutex_);
  for (const auto& entry : entries_)
    if (entry.first == key) return;
  // First in, first out: a Find does not renew an entry.
  if (entries_.size() == Capacity) entries_.pop_front();
  entries_.emplace_back(std::move(key), std::move(tiles));
}

void NavTileCache::Clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

std::filesystem::path NavTileCache::DefaultBakedFolder() {
  if (const char* folder = std::getenv("EGRESS_NAV_DATA")) return folder;
#ifdef EGRESS_DEFAULT_NAV_DIR
  return EGRESS_DEFAULT_NAV_DIR;
#else
  return {};
#endif
}

std::filesystem::path NavTileCache::BakedFolder() {
  std::lock_guard lock(mutex_);
  return bakedFolder_;
}

void NavTileCache::SetBakedFolder(std::filesystem::path folder) {
  std::lock_guard lock(mutex_);
  bakedFolder_ = std::move(folder);
}

}  // namespace egress::nav::detail
