/*
 * Turns gathered nav geometry and settings into a Detour mesh, or into a baked file of its tiles.
 * Both entry points check the input, lay a tile grid over its bounds and derive a key from
 * geometry, settings and grid. The key then finds tiles in the process cache, then in the baked
 * folder, and failing both they are built with Recast on several threads. Each tile goes from
 * voxels through regions and contours to polygons and Detour's byte format. Cached tiles are
 * shared and read-only, so a mesh receives copies of them.
 */
#include "platform/nav/detail/NavMeshBuild.h"

#include <recastnavigation/DetourNavMeshBuilder.h>
#include <recastnavigation/Recast.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/math/Mathf.h"
#include "platform/nav/detail/NavMeshFile.h"
#include "platform/nav/detail/NavTileCache.h"
#include "platform/nav/detail/NavVoxelInput.h"

namespace egress::nav::detail {

namespace {

// Recast reports its failures through a context object; we keep the first error.
class BuildContext : public rcContext {
 public:
  // Logging stays on, because doLog is how a failed step gives its reason; the timers are turned
  // off.
  BuildContext() : rcContext(true) { enableTimer(false); }
  std::string firstError;

 protected:
  // The first error is normally the cause and later ones its consequences. A message of no length
  // leaves firstError empty, so the next error can still fill it.
  void doLog(const rcLogCategory category, const char* msg, const int len) override {
    if (category == RC_LOG_ERROR && firstError.empty()) firstError.assign(msg, len > 0 ? len : 0);
  }
};

// One overload per Recast type lets RecastPtr serve them all, each with the free function that
// matches its allocator.
struct RecastDeleter {
  void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
  void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
  void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
  void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
  void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};
template <class T>
using RecastPtr = std::unique_ptr<T, RecastDeleter>;

// Recast leaves polygon flags at 0, and a Detour filter passes a polygon only if it shares a bit
// with the filter's include flags, so every polygon needs this one.
constexpr unsigned short WalkableFlag = NavMeshData::WalkableFlag;
// Tile and polygon ids share 22 bits of a polygon reference.
constexpr int ReferenceBits = 22;
// With 22 bits to share, this leaves at most 12 for tiles: 4096 tiles still fit, 4097 need a 13th
// bit and are refused.
constexpr int MinPolygonBits = 10;
// Threads that build tiles at once.
constexpr int MaxThreads = 8;

// The layout common to all tiles. BuildTile takes it by value, since SetTileBounds writes into cfg
// and several threads do so at once.
struct TileGrid {
  rcConfig cfg{};  // per-tile configuration; bmin/bmax set for each tile
  float origin[3];
  float top;
  int tilesX = 0, tilesZ = 0;
  // Bits left for the polygon number once the tiles are numbered; a tile may hold up to 1 <<
  // polygonBits polygons.
  int polygonBits = 0;
};

// Fills grid and returns an empty string, or returns the reason why the level cannot be numbered
// or voxelised. The settings must have been validated, as the cell sizes are divisors here.
std::string TileGridFor(const NavSettings& s, const Bounds& bounds, TileGrid& grid) {
  rcConfig& c = grid.cfg;
  c.cs = s.EffectiveCellSize();
  c.ch = s.EffectiveCellHeight();
  c.walkableSlopeAngle = s.agentMaxSlope;
  // Height and radius round up and climb rounds down, so that the voxels never grant an agent more
  // than it can do. The 1e-3 absorbs float noise: a quotient of 10.0004 cells stays 10 instead of
  // becoming 11.
  c.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / c.ch - 1e-3f));
  c.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / c.ch + 1e-3f));
  c.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / c.cs - 1e-3f));
  // Metres to cells: 12 m at a cell size of 0.25 gives 48.
  c.maxEdgeLen = static_cast<int>(12 / c.cs);
  c.maxSimplificationError = 1.3f;
  // Region areas are counted in cells: regions under 64 cells may be dropped, and those under 400
  // are merged into a neighbour where possible.
  c.minRegionArea = 8 * 8;
  c.mergeRegionArea = 20 * 20;
  c.maxVertsPerPoly = 6;
  c.tileSize = s.tileSize;
  // Erosion and region building need to see the ground past the tile's edge, or neighbouring tiles
  // would not meet. With a radius of 2 cells the border is 5, and a tile of 64 cells is voxelised
  // as 74 x 74.
  c.borderSize = c.walkableRadius + 3;
  c.width = c.height = c.tileSize + c.borderSize * 2;
  c.detailSampleDist = c.cs * 6;
  c.detailSampleMaxError = c.ch;

  Vector3 lo = bounds.Min(), hi = bounds.Max();
  ToDetour(lo, grid.origin);
  // Headroom for an agent standing on the highest point.
  grid.top = hi.y + s.agentHeight;
  float tileWidth = static_cast<float>(c.tileSize) * c.cs;
  // Rounded up so that the last, partly filled tile counts: 100 m over tiles of 12.8 m gives 8.
  // Geometry without extent along an axis still gets one tile.
  grid.tilesX = std::max(1, static_cast<int>(std::ceil((hi.x - lo.x) / tileWidth)));
  grid.tilesZ = std::max(1, static_cast<int>(std::ceil((hi.z - lo.z) / tileWidth)));
  // A span stores its height in a limited number of bits, so the cell height sets how tall a level
  // can be. The limit in the message leaves out the agent's headroom, to compare with the
  // geometry's own height.
  if (grid.top - lo.y > c.ch * static_cast<float>(RC_SPAN_MAX_HEIGHT))
    return "nav geometry is " + std::to_string(hi.y - lo.y) + " m high; with cells of " +
           std::to_string(c.ch) + " m it may be at most " +
           std::to_string(c.ch * RC_SPAN_MAX_HEIGHT - s.agentHeight) + " m";
  long tiles = static_cast<long>(grid.tilesX) * grid.tilesZ;
  int tileBits = 0;
  // The smallest number of bits that can number the tiles: 100 tiles need 7 (128 places), which
  // leaves 15 bits, or 32768 polygons a tile. A single tile needs 0.
  while ((1L << tileBits) < tiles)
    ++tileBits;
  grid.polygonBits = ReferenceBits - tileBits;
  if (grid.polygonBits < MinPolygonBits)
    return "nav geometry spans " + std::to_string(static_cast<int>(hi.x - lo.x)) + " x " +
           std::to_string(static_cast<int>(hi.z - lo.z)) + " m, " + std::to_string(tiles) +
           " tiles; raise \"tileSize\" or \"cellSize\"";
  return {};
}

// Neighbouring boxes overlap by their borders, while the height range is the same for every tile.
// With tiles of 12.8 m and a border of 1 m, tile 1 runs from 11.8 to 26.6 m past the origin.
void SetTileBounds(TileGrid& grid, int tx, int tz) {
  rcConfig& c = grid.cfg;
  float tileWidth = static_cast<float>(c.tileSize) * c.cs;
  float border = static_cast<float>(c.borderSize) * c.cs;
  c.bmin[0] = grid.origin[0] + static_cast<float>(tx) * tileWidth - border;
  c.bmin[1] = grid.origin[1];
  c.bmin[2] = grid.origin[2] + static_cast<float>(tz) * tileWidth - border;
  c.bmax[0] = grid.origin[0] + static_cast<float>(tx + 1) * tileWidth + border;
  c.bmax[1] = grid.top;
  c.bmax[2] = grid.origin[2] + static_cast<float>(tz + 1) * tileWidth + border;
}

// The heightfield of one tile with its border: the voxels of every solid and surface that
// reach into it, filtered down to where an agent can stand.
RecastPtr<rcHeightfield> Voxelise(BuildContext& ctx, const rcConfig& c, const VoxelInput& input) {
  RecastPtr<rcHeightfield> hf(rcAllocHeightfield());
  if (!hf || !rcCreateHeightfield(&ctx, *hf, c.width, c.height, c.bmin, c.bmax, c.cs, c.ch))
    return nullptr;
  if (!input.Rasterise(ctx, *hf, c.walkableClimb)) return nullptr;
  // This filter makes low obstacles such as kerbs walkable again and would undo the ledge filter's
  // work, so it has to run before the two that take walkability away.
  rcFilterLowHangingWalkableObstacles(&ctx, c.walkableClimb, *hf);
  rcFilterLedgeSpans(&ctx, c.walkableHeight, c.walkableClimb, *hf);
  rcFilterWalkableLowHeightSpans(&ctx, c.walkableHeight, *hf);
  return hf;
}

// Both stay null when the tile had nothing walkable, which Polygonise reports as success.
struct TileMeshes {
  RecastPtr<rcPolyMesh> poly;
  RecastPtr<rcPolyMeshDetail> detail;
};

// The ground under each gate becomes an area of its own, so that its polygons end at the
// gate's edges and can be switched on and off alone.
void MarkGates(BuildContext& ctx, const std::vector<NavBox>& gates, rcCompactHeightfield& chf) {
  for (const NavBox& gate : gates) {
    // The gate's outline on the ground, turned with its rotation. Recast reads only x and z of
    // these points; the height range is passed separately.
    Vector3 h = gate.size * 0.5f;
    float verts[12];
    const float corners[4][2] = {{-h.x, -h.z}, {h.x, -h.z}, {h.x, h.z}, {-h.x, h.z}};
    for (int i = 0; i < 4; ++i)
      ToDetour(gate.center + gate.rotation * Vector3{corners[i][0], 0, corners[i][1]},
               &verts[i * 3]);
    rcMarkConvexPolyArea(&ctx, verts, 4, gate.center.y - h.y, gate.center.y + h.y,
                         NavMeshData::GateArea, chf);
  }
}

// Walkable voxels to convex polygons with their height detail; empty when nothing in the
// tile is walkable.
bool Polygonise(BuildContext& ctx, const rcConfig& c, rcHeightfield& hf,
                const std::vector<NavBox>& gates, TileMeshes& out) {
  RecastPtr<rcCompactHeightfield> chf(rcAllocCompactHeightfield());
  if (!chf || !rcBuildCompactHeightfield(&ctx, c.walkableHeight, c.walkableClimb, hf, *chf))
    return false;
  // Nothing to stand on is a valid result: out stays empty and BuildTile returns a tile without
  // data.
  if (chf->spanCount == 0) return true;
  // Pulls the walkable area back from walls and drops by the agent's radius, so that the mesh
  // bounds where an agent's centre may be.
  if (!rcErodeWalkableArea(&ctx, c.walkableRadius, *chf)) return false;
  // Has to come before the regions are built, because a region never spans two areas and that is
  // what cuts polygons at the gate's edge. Ground already eroded away is not marked again.
  MarkGates(ctx, gates, *chf);
  // The watershed partitioning in rcBuildRegions works on these distances, so the call cannot be
  // left out or moved below it.
  if (!rcBuildDistanceField(&ctx, *chf)) return false;
  // The border's cells go into regions that yield no contours, so the polygons end at the tile's
  // own edge.
  if (!rcBuildRegions(&ctx, *chf, c.borderSize, c.minRegionArea, c.mergeRegionArea)) return false;
  RecastPtr<rcContourSet> contours(rcAllocContourSet());
  if (!contours || !rcBuildContours(&ctx, *chf, c.maxSimplificationError, c.maxEdgeLen, *contours))
    return false;
  // Can happen although there were spans, for instance when erosion or the minimum region area
  // removed them all.
  if (contours->nconts == 0) return true;
  out.poly.reset(rcAllocPolyMesh());
  out.detail.reset(rcAllocPolyMeshDetail());
  if (!out.poly || !out.detail || !rcBuildPolyMesh(&ctx, *contours, c.maxVertsPerPoly, *out.poly))
    return false;
  // The detail mesh samples heights from the compact heightfield, which therefore has to live
  // until here.
  return rcBuildPolyMeshDetail(&ctx, *out.poly, *chf, c.detailSampleDist, c.detailSampleMaxError,
                               *out.detail);
}

// Detour's tile data for one tile's polygons; null (and no error) for a tile without any.
bool TileData(const rcConfig& c, const NavSettings& s, int tx, int tz, TileMeshes& m,
              unsigned char*& data, int& size) {
  data = nullptr;
  size = 0;
  rcPolyMesh& pm = *m.poly;
  if (pm.npolys == 0) return true;
  std::vector<unsigned short> flags(static_cast<size_t>(pm.npolys), WalkableFlag);
  dtNavMeshCreateParams p{};
  p.verts = pm.verts;
  p.vertCount = pm.nverts;
  p.polys = pm.polys;
  p.polyAreas = pm.areas;
  p.polyFlags = flags.data();
  p.polyCount = pm.npolys;
  p.nvp = pm.nvp;
  p.detailMeshes = m.detail->meshes;
  p.detailVerts = m.detail->verts;
  p.detailVertsCount = m.detail->nverts;
  p.detailTris = m.detail->tris;
  p.detailTriCount = m.detail->ntris;
  // These three are in metres, unlike the fields of the same names in rcConfig, which count cells.
  p.walkableHeight = s.agentHeight;
  p.walkableRadius = s.agentRadius;
  p.walkableClimb = s.agentMaxClimb;
  p.tileX = tx;
  // Detour's tile y is the grid's z index; FitsGrid reads it back that way.
  p.tileY = tz;
  // The polygon mesh's bounds no longer include the border, so they are the tile's place in the
  // grid.
  rcVcopy(p.bmin, pm.bmin);
  rcVcopy(p.bmax, pm.bmax);
  p.cs = c.cs;
  p.ch = c.ch;
  p.buildBvTree = true;
  // Allocates data with Detour's allocator and copies the inputs into it, so flags and the meshes
  // may go afterwards. The caller must release it with dtFree.
  return dtCreateNavMeshData(&p, &data, &size);
}

// A mesh with room for the grid but no tiles yet. Both limits are powers of two: 100 tiles give 7
// tile bits, so 128 tile slots of 32768 polygons.
std::unique_ptr<dtNavMesh, NavMeshDeleter> EmptyMesh(const TileGrid& grid, std::string& error) {
  std::unique_ptr<dtNavMesh, NavMeshDeleter> mesh(dtAllocNavMesh());
  dtNavMeshParams params{};
  rcVcopy(params.orig, grid.origin);
  params.tileWidth = params.tileHeight = static_cast<float>(grid.cfg.tileSize) * grid.cfg.cs;
  params.maxTiles = 1 << (ReferenceBits - grid.polygonBits);
  params.maxPolys = 1 << grid.polygonBits;
  if (!mesh || dtStatusFailed(mesh->init(&params))) {
    error = "out of memory for the nav mesh";
    return nullptr;
  }
  return mesh;
}

// One tile's result: Detour tile data (null for a tile without polygons) or an error.
struct TileResult {
  // Owned, but not released by this struct: BuiltTiles copies the bytes and frees them.
  unsigned char* data = nullptr;
  int size = 0;
  int polygons = 0;
  std::string error;
};

std::string TileName(int tx, int tz) {
  return "nav mesh tile " + std::to_string(tx) + "," + std::to_string(tz);
}

// Runs on any of the worker threads. It returns no data and no error when there is nothing to walk
// on, and a tile's failure is returned as text rather than stopping the others.
TileResult BuildTile(TileGrid grid, const NavSettings& s, const VoxelInput& input,
                     const std::vector<NavBox>& gates, int tx, int tz) {
  TileResult out;
  SetTileBounds(grid, tx, tz);
  const rcConfig& c = grid.cfg;
  if (!input.Touches(c.bmin, c.bmax)) return out;
  // A context per tile keeps firstError from being shared between threads.
  BuildContext ctx;
  auto hf = Voxelise(ctx, c, input);
  TileMeshes meshes;
  if (!hf || !Polygonise(ctx, c, *hf, gates, meshes)) {
    out.error = TileName(tx, tz) +
                " failed: " + (ctx.firstError.empty() ? "out of memory" : ctx.firstError);
    return out;
  }
  if (!meshes.poly || meshes.poly->npolys == 0) return out;
  // A polygon number beyond these bits would run into the tile number within a reference.
  if (meshes.poly->npolys > (1 << grid.polygonBits)) {
    out.error = TileName(tx, tz) + " has " + std::to_string(meshes.poly->npolys) +
                " polygons; lower \"tileSize\"";
    return out;
  }
  if (!TileData(c, s, tx, tz, meshes, out.data, out.size))
    out.error = TileName(tx, tz) + " could not be stored";
  out.polygons = meshes.poly->npolys;
  return out;
}

// Every tile, built on a few threads at once (tiles share nothing but the read-only
// input); results in tile order, so the mesh is the same however the work was shared.
std::vector<TileResult> BuildTiles(const TileGrid& grid, const NavSettings& s,
                                   const VoxelInput& input, const std::vector<NavBox>& gates) {
  const int count = grid.tilesX * grid.tilesZ;
  std::vector<TileResult> results(static_cast<size_t>(count));
  std::atomic<int> next{0};
  auto work = [&] {
    // The atomic counter gives each index to one thread, which writes just that element of the
    // presized vector, so no lock is needed. Tiles run row by row: with 8 tiles across, index 19
    // is tile 3,2.
    for (int i = next++; i < count; i = next++)
      results[static_cast<size_t>(i)] =
          BuildTile(grid, s, input, gates, i % grid.tilesX, i / grid.tilesX);
  };
  // hardware_concurrency may return 0 when it does not know; the clamp makes that one thread.
  int threads = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, MaxThreads);
  threads = std::min(threads, count);
  std::vector<std::thread> helpers;
  for (int t = 1; t < threads; ++t)
    helpers.emplace_back(work);
  // The calling thread takes tiles too, which is why one helper fewer is started. The helpers use
  // this function's locals by reference and must be joined before it returns.
  work();
  for (std::thread& h : helpers)
    h.join();
  return results;
}

// The tiles with polygons, as the builder left them; null with the first tile's error.
std::shared_ptr<const NavTileCache::Tiles> BuiltTiles(const TileGrid& grid, const NavSettings& s,
                                                      const VoxelInput& input,
                                                      const std::vector<NavBox>& gates,
                                                      std::string& error) {
  std::vector<TileResult> results = BuildTiles(grid, s, input, gates);
  auto tiles = std::make_shared<NavTileCache::Tiles>();
  for (TileResult& r : results) {
    // Results are in tile order, so the reported error does not depend on which thread finished
    // first.
    if (error.empty() && !r.error.empty()) error = r.error;
    if (r.data && error.empty())
      tiles->push_back({std::vector<unsigned char>(r.data, r.data + r.size), r.polygons});
    // Runs for each result, also after an error, since the vector made above holds its own copy.
    // Freeing null does nothing.
    dtFree(r.data);
  }
  if (!error.empty()) return nullptr;
  return tiles;
}

// The build's exact input: the geometry and settings, and the grid's derived
// configuration, so that a change of the builder's own constants is a new input too.
std::string KeyOf(const NavGeometryBuilder& geometry, const NavSettings& settings,
                  const TileGrid& grid) {
  std::string key = NavTileCache::KeyOf(geometry, settings);
  const rcConfig& c = grid.cfg;
  // Appends the value's raw bytes, so floats match only if they are identical bit for bit. The
  // order of the fields is part of the key: moving one changes the keys of existing baked files.
  auto append = [&key](auto value) {
    key.append(reinterpret_cast<const char*>(&value), sizeof(value));
  };
  for (float f : {c.cs, c.ch, c.walkableSlopeAngle, c.maxSimplificationError, c.detailSampleDist,
                  c.detailSampleMaxError})
    append(f);
  for (int i : {c.walkableHeight, c.walkableClimb, c.walkableRadius, c.maxEdgeLen, c.minRegionArea,
                c.mergeRegionArea, c.maxVertsPerPoly, c.tileSize, c.borderSize})
    append(i);
  return key;
}

// Whether loaded tiles fit the grid the geometry gives (the file's own checks have
// passed): each tile on it, once, with no more polygons than a reference can number.
std::string FitsGrid(const NavTileCache::Tiles& tiles, const TileGrid& grid) {
  std::vector<bool> seen(static_cast<size_t>(grid.tilesX) * static_cast<size_t>(grid.tilesZ));
  for (const NavTileCache::Tile& tile : tiles) {
    dtMeshHeader h;
    // Copied out because a byte buffer need not be aligned for the header; the data must be at
    // least a header long.
    std::memcpy(&h, tile.data.data(), sizeof(h));
    if (h.x < 0 || h.y < 0 || h.x >= grid.tilesX || h.y >= grid.tilesZ)
      return TileName(h.x, h.y) + " lies off the grid";
    const size_t place =
        static_cast<size_t>(h.y) * static_cast<size_t>(grid.tilesX) + static_cast<size_t>(h.x);
    if (seen[place]) return TileName(h.x, h.y) + " lies on the grid twice";
    seen[place] = true;
    if (h.polyCount > (1 << grid.polygonBits)) return TileName(h.x, h.y) + " has too many polygons";
  }
  return {};
}

// The baked tiles for this input from the baked folder, or null (stats say why).
std::shared_ptr<const NavTileCache::Tiles> LoadBaked(const std::string& key, const TileGrid& grid,
                                                     NavBuildStats& stats) {
  std::filesystem::path folder = NavTileCache::Process().BakedFolder();
  if (folder.empty()) return nullptr;
  // Set before reading, so the stats name the file whether or not it could be used.
  stats.file = folder / NavMeshFileName(key);
  NavFileRead read = ReadNavMeshFile(stats.file, key);
  if (read.outcome == NavFileOutcome::Loaded) {
    // A readable file can still be unfit for this grid; it then ends like an unreadable one, with
    // the reason in the stats and null for the caller.
    read.why = FitsGrid(*read.tiles, grid);
    if (read.why.empty()) return read.tiles;
  }
  stats.bakedProblem = read.why;
  return nullptr;
}

// The tiles of the input: shared by an earlier build in this process, baked, or built now.
std::shared_ptr<const NavTileCache::Tiles> TilesFor(const NavGeometryBuilder& geometry,
                                                    const NavSettings& settings,
                                                    const TileGrid& grid, std::string& key,
                                                    std::string& error, NavBuildStats& stats) {
  NavTileCache& cache = NavTileCache::Process();
  key = KeyOf(geometry, settings, grid);
  std::shared_ptr<const NavTileCache::Tiles> tiles = cache.Find(key);
  // Provisional: replaced below when the cache has nothing.
  stats.source = NavBuildStats::Source::Shared;
  if (!tiles && (tiles = LoadBaked(key, grid, stats))) stats.source = NavBuildStats::Source::Loaded;
  if (!tiles) {
    stats.source = NavBuildStats::Source::Built;
    // The temporary VoxelInput lives until this statement ends, and BuiltTiles joins its threads
    // before returning, so they never outlive it.
    tiles = BuiltTiles(grid, settings, VoxelInput(geometry, settings), geometry.gates(), error);
    if (!tiles) return nullptr;
  }
  // Reached with tiles from any of the three sources; a failed build returns earlier and is not
  // stored, so the next call tries again.
  cache.Store(key, tiles);
  return tiles;
}

// The grid of a valid input, or false with the first problem in error.
bool GridFor(const NavGeometryBuilder& geometry, const NavSettings& settings, TileGrid& grid,
             std::string& error) {
  // The settings come first because the grid divides by their cell sizes, and empty geometry is
  // refused before its bounds are asked for.
  error = settings.Validate();
  if (!error.empty()) {
    error = "settings: " + error;
    return false;
  }
  error = geometry.Validate();
  if (!error.empty()) return false;
  if (geometry.empty()) {
    error = "there is no nav geometry";
    return false;
  }
  error = TileGridFor(settings, geometry.WorldBounds(), grid);
  return error.empty();
}

}  // namespace

// The empty mesh is allocated before the tiles are sought, so failing there costs no build. A tile
// that is refused discards the whole mesh.
std::unique_ptr<NavMeshData> BuildNavMesh(const NavGeometryBuilder& geometry,
                                          const NavSettings& settings, std::string& error,
                                          NavBuildStats* statsOut) {
  TileGrid grid;
  if (!GridFor(geometry, settings, grid, error)) return nullptr;
  auto mesh = EmptyMesh(grid, error);
  if (!mesh) return nullptr;
  NavBuildStats stats;
  std::string key;
  std::shared_ptr<const NavTileCache::Tiles> tiles =
      TilesFor(geometry, settings, grid, key, error, stats);
  // Handed out before the check so that a failed build still reports its source and baked problem;
  // the tile and polygon counts follow at the end.
  if (statsOut) *statsOut = stats;
  if (!tiles) return nullptr;
  for (const NavTileCache::Tile& tile : *tiles) {
    // The mesh takes the data and rewrites it in place: it gets a copy of its own.
    auto size = static_cast<int>(tile.data.size());
    // DT_TILE_FREE_DATA makes the mesh release this block with dtFree, so it has to come from
    // dtAlloc. Ownership passes only when addTile succeeds; otherwise it is freed here.
    auto* data = static_cast<unsigned char*>(dtAlloc(tile.data.size(), DT_ALLOC_PERM));
    if (data) std::memcpy(data, tile.data.data(), tile.data.size());
    if (!data || dtStatusFailed(mesh->addTile(data, size, DT_TILE_FREE_DATA, 0, nullptr))) {
      dtFree(data);
      error = "a nav mesh tile was refused";
      return nullptr;
    }
    ++stats.tiles;
    stats.polygons += tile.polygons;
  }
  if (statsOut) *statsOut = stats;
  auto data = std::make_unique<NavMeshData>(std::move(mesh), settings);
  // Searches the polygons of the tiles in the mesh, so it must follow the last addTile.
  data->FindGates(geometry.gates());
  return data;
}

// Needs no Detour mesh, so it counts tiles and polygons itself. When no tiles can be had it
// returns without touching statsOut.
bool BakeNavMesh(const NavGeometryBuilder& geometry, const NavSettings& settings,
                 const std::filesystem::path& folder, std::string& error, NavBuildStats* statsOut) {
  TileGrid grid;
  if (!GridFor(geometry, settings, grid, error)) return false;
  NavBuildStats stats;
  std::string key;
  std::shared_ptr<const NavTileCache::Tiles> tiles =
      TilesFor(geometry, settings, grid, key, error, stats);
  if (!tiles) return false;
  for (const NavTileCache::Tile& tile : *tiles) {
    ++stats.tiles;
    stats.polygons += tile.polygons;
  }
  // Replaces the path LoadBaked may have recorded. The stats are handed out before writing, so the
  // caller knows the path even if the write fails.
  stats.file = folder / NavMeshFileName(key);
  if (statsOut) *statsOut = stats;
  return WriteNavMeshFile(stats.file, key, *tiles, error);
}

}  // namespace egress::nav::detail
