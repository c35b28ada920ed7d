#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <recastnavigation/DetourCommon.h>
#include <recastnavigation/DetourNavMesh.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

#include "platform/engine/tests/TestSupport.h"
#include "platform/nav/NavMeshGate.h"
#include "platform/nav/NavigationWorld.h"
#include "platform/nav/detail/NavMeshBuild.h"
#include "platform/nav/detail/NavMeshFile.h"
#include "platform/nav/detail/NavTileCache.h"
#include "platform/nav/tests/NavTestSupport.h"

namespace egress::nav::testing {
namespace {

using ::testing::HasSubstr;
using Source = detail::NavBuildStats::Source;

std::string ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// The file's checksum made anew over changed content, so that the checks behind it are
// reached.
void Reseal(std::string& bytes) {
  uint64_t hash = 14695981039346656037ull;
  for (size_t i = 0; i + 8 < bytes.size(); ++i)
    hash = (hash ^ static_cast<unsigned char>(bytes[i])) * 1099511628211ull;
  std::memcpy(bytes.data() + bytes.size() - 8, &hash, 8);
}

// The maze with a gate over the door between its first two rooms; the baked folder is
// the test's own, and the process's shared tiles are forgotten before and after.
class NavMeshFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cache.Clear();
    previousFolder = cache.BakedFolder();
    cache.SetBakedFolder(folder);
    std::filesystem::create_directories(folder);
    level = Maze();
    gate = level.geometry.AddGate({6, 0.9f, 3}, {0.8f, 2, 1.4f});
  }
  void TearDown() override {
    cache.SetBakedFolder(previousFolder);
    cache.Clear();
  }
  // The mesh as a fresh process makes it (nothing shared), with where its tiles came from.
  std::unique_ptr<detail::NavMeshData> Fresh(detail::NavBuildStats& stats) {
    cache.Clear();
    std::string error;
    auto mesh = detail::BuildNavMesh(level.geometry, NavSettings{}, error, &stats);
    EXPECT_TRUE(mesh) << error;
    return mesh;
  }
  std::filesystem::path Bake() {
    std::string error;
    detail::NavBuildStats stats;
    EXPECT_TRUE(detail::BakeNavMesh(level.geometry, NavSettings{}, folder, error, &stats)) << error;
    return stats.file;
  }
  // Offset of the first tile's Detour data in a baked file.
  static size_t FirstTile(const std::string& bytes) {
    uint64_t keySize = 0;
    std::memcpy(&keySize, bytes.data() + 16, 8);
    return 16 + 8 + keySize + 4 + 8;
  }

  detail::NavTileCache& cache = detail::NavTileCache::Process();
  egress::testing::TempDir dir;
  std::filesystem::path folder = dir.path() / "nav";
  std::filesystem::path previousFolder;
  Level level;
  int gate = -1;
};

std::vector<Vector3> Corners(const detail::NavMeshData& mesh, bool walker = false) {
  NavMeshPath path;
  EXPECT_EQ(mesh.FindPath(MazeStart, MazeGoal, path, walker), NavMeshPathStatus::PathComplete);
  return path.corners;
}

// Polygons with their flags and areas, tile by tile.
std::vector<std::pair<unsigned short, unsigned char>> Polygons(const detail::NavMeshData& data) {
  std::vector<std::pair<unsigned short, unsigned char>> out;
  const dtNavMesh& m = data.mesh();
  for (int t = 0; t < m.getMaxTiles(); ++t) {
    const dtMeshTile* tile = m.getTile(t);
    if (!tile || !tile->header) continue;
    for (int i = 0; i < tile->header->polyCount; ++i)
      out.emplace_back(tile->polys[i].flags, tile->polys[i].getArea());
  }
  return out;
}

TEST_F(NavMeshFileTest, ABakedMeshIsLoadedAndAnswersAsTheBuiltOne) {
  detail::NavBuildStats stats;
  auto built = Fresh(stats);
  EXPECT_EQ(stats.source, Source::Built);
  EXPECT_TRUE(stats.bakedProblem.empty()) << "a missing file is no problem";
  std::filesystem::path file = Bake();
  EXPECT_EQ(file, stats.file) << "the build looks for the file the bake writes";

  auto loaded = Fresh(stats);
  ASSERT_EQ(stats.source, Source::Loaded) << stats.bakedProblem;
  EXPECT_EQ(loaded->PolygonCount(), built->PolygonCount());
  EXPECT_EQ(Polygons(*loaded), Polygons(*built));
  ASSERT_EQ(loaded->GateCount(), 1);
  EXPECT_EQ(loaded->GatePolygons(gate).size(), built->GatePolygons(gate).size());
  EXPECT_GT(loaded->GatePolygons(gate).size(), 0u);
  EXPECT_EQ(Corners(*loaded), Corners(*built));

  // Gating works on the loaded tiles: barred, the walker's way is gone, the agent's not.
  for (auto* mesh : {built.get(), loaded.get()})
    mesh->SetGateFlags(gate, detail::NavMeshData::WalkableFlag | detail::NavMeshData::BarredFlag);
  EXPECT_EQ(Polygons(*loaded), Polygons(*built));
  NavMeshPath path;
  EXPECT_EQ(loaded->FindPath(MazeStart, MazeGoal, path, true), NavMeshPathStatus::PathPartial);
  EXPECT_EQ(Corners(*loaded, false), Corners(*built, false));
}

TEST_F(NavMeshFileTest, AFileOfOtherInputIsNotUsed) {
  std::filesystem::path file = Bake();
  // The same level with one crate more: another input, so another file name; and the old
  // file under the new name is refused for what it was made from.
  level.geometry.AddBox({3, 0.5f, 9}, {1, 1, 1});
  detail::NavBuildStats stats;
  auto mesh = Fresh(stats);
  EXPECT_EQ(stats.source, Source::Built);
  EXPECT_NE(stats.file, file);
  std::filesystem::copy_file(file, stats.file);
  Fresh(stats);
  EXPECT_EQ(stats.source, Source::Built);
  EXPECT_THAT(stats.bakedProblem, HasSubstr("made from other geometry or settings"));
}

// Whatever is wrong with a baked file, the mesh is built as if there were none, and the
// device's log says why the file was not used.
TEST_F(NavMeshFileTest, ADamagedFileIsRefusedAndTheMeshBuilt) {
  struct Case {
    const char* name;
    std::function<void(std::string&)> damage;
    const char* why;
  } cases[] = {
      {"cut to a few bytes", [](std::string& b) { b.resize(10); }, "only 10 bytes long"},
      {"not ours", [](std::string& b) { b[0] = 'X'; }, "not a nav mesh file"},
      {"another version", [](std::string& b) { b[8] = 99; }, "written by another version"},
      {"one byte changed", [](std::string& b) { b[b.size() / 2] ^= 0x10; }, "checksum"},
      {"cut in a tile",
       [](std::string& b) {
         b.resize(b.size() - 108);
         Reseal(b);
       },
       "is cut short"},
      {"a tile count past the end",
       [](std::string& b) {
         size_t at = FirstTile(b) - 12;
         uint32_t count = 1u << 30;
         std::memcpy(b.data() + at, &count, 4);
         Reseal(b);
       },
       "is cut short"},
      {"a polygon count that does not match",
       [](std::string& b) {
         size_t at = FirstTile(b) - 8;  // the count stored beside the tile
         int32_t polys = 0;
         std::memcpy(&polys, b.data() + at, 4);
         polys += 1;
         std::memcpy(b.data() + at, &polys, 4);
         Reseal(b);
       },
       "polygons where"},
      {"a header whose counts do not lay out the tile",
       [](std::string& b) {
         size_t at = FirstTile(b) + offsetof(dtMeshHeader, vertCount);
         int32_t verts = 1 << 20;
         std::memcpy(b.data() + at, &verts, 4);
         Reseal(b);
       },
       "where its counts make"},
      {"a corner past the tile's vertices",
       [](std::string& b) {
         size_t tile = FirstTile(b);
         dtMeshHeader h;
         std::memcpy(&h, b.data() + tile, sizeof(h));
         size_t poly = tile + dtAlign4(sizeof(dtMeshHeader)) +
                       static_cast<size_t>(dtAlign4(12 * h.vertCount));
         unsigned short far = 0xfff0;
         std::memcpy(b.data() + poly + offsetof(dtPoly, verts), &far, 2);
         Reseal(b);
       },
       "points past the tile"},
  };
  detail::NavBuildStats stats;
  const int polygons = Fresh(stats)->PolygonCount();
  const std::filesystem::path file = Bake();
  const std::string good = ReadBytes(file);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = good;
    c.damage(bytes);
    WriteBytes(file, bytes);
    App app{egress::testing::TestOptions(dir)};
    app.log().StartCapture();
    cache.Clear();
    NavigationWorld& world = app.Service<NavigationWorld>();
    ASSERT_TRUE(world.BuildFrom(level.geometry, NavSettings{})) << world.lastError();
    EXPECT_EQ(world.PolygonCount(), polygons);
    std::string log;
    for (const std::string& line : app.log().Captured())
      log += line + "\n";
    EXPECT_THAT(log, HasSubstr("the baked nav mesh " + file.string() + " cannot be used ("));
    EXPECT_THAT(log, HasSubstr(c.why));
  }
}

// The baked folder the game reads and the file it names are in the log, whichever way the
// mesh came.
TEST_F(NavMeshFileTest, TheLogSaysWhereTheMeshCameFrom) {
  App app{egress::testing::TestOptions(dir)};
  app.log().StartCapture();
  NavigationWorld& world = app.Service<NavigationWorld>();
  ASSERT_TRUE(world.BuildFrom(level.geometry, NavSettings{}));
  std::filesystem::path file = Bake();
  cache.Clear();
  ASSERT_TRUE(world.BuildFrom(level.geometry, NavSettings{}));
  EXPECT_THAT(app.log().Captured(),
              ::testing::ElementsAre(HasSubstr("no baked nav mesh for this geometry (" +
                                               file.string() + "); building the mesh"),
                                     HasSubstr("nav mesh loaded from " + file.string())));
}

}  // namespace
}  // namespace egress::nav::testing
