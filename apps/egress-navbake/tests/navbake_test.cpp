// The game's own levels, baked and loaded: a loaded mesh answers as the built one.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/engine/App.h"
#include "platform/engine/tests/TestSupport.h"
#include "platform/nav/NavMeshGate.h"
#include "platform/nav/NavigationWorld.h"
#include "platform/nav/detail/NavMeshData.h"
#include "platform/nav/detail/NavTileCache.h"

namespace egress::navbake {
namespace {

using namespace egress::nav;

using ::testing::HasSubstr;

// What a mesh answers on a level: its polygons with flags and areas, each gate's polygon
// count, and the paths between doors, for agents and for walkers.
struct Answers {
  // Flags come first and the area second, in order of tile slot and then polygon, so two meshes
  // with the same polygons in another order compare as different.
  std::vector<std::pair<unsigned short, unsigned char>> polygons;
  std::vector<int> gatePolygons;
  std::vector<std::vector<Vector3>> paths;
  std::vector<NavMeshPathStatus> statuses;
  bool operator==(const Answers&) const = default;
};

void AddPaths(const NavigationWorld& world, NavigationWorld::PathFor who, Answers& a) {
  const int gates = world.GateCount();
  // Four pairs of gates. With 10 gates they are 0 to 5, 0 to 9, 3 to 5 and 3 to 9. From four gates
  // up, no pair starts and ends at the same gate.
  for (int from : {0, gates / 3})
    for (int to : {gates / 2, gates - 1}) {
      NavMeshPath path;
      world.CalculatePath(world.Gate(from)->transform().position(),
                          world.Gate(to)->transform().position(), path, who);
      a.paths.push_back(path.corners);
      a.statuses.push_back(path.status);
    }
}

Answers Ask(NavigationWorld& world) {
  Answers a;
  const dtNavMesh& m = world.meshData()->mesh();
  // getMaxTiles counts slots, not tiles, and a slot without a header holds no tile to read.
  for (int t = 0; t < m.getMaxTiles(); ++t)
    if (const dtMeshTile* tile = m.getTile(t); tile && tile->header)
      for (int i = 0; i < tile->header->polyCount; ++i)
        a.polygons.emplace_back(tile->polys[i].flags, tile->polys[i].getArea());
  for (int g = 0; g < world.GateCount(); ++g)
    a.gatePolygons.push_back(world.GatePolygonCount(g));
  // The agents' paths come first, while the gates still have the state the caller left them in.
  AddPaths(world, NavigationWorld::PathFor::Agents, a);
  // Every door barred: a walker's way around them, if any, is the same too.
  for (int g = 0; g < world.GateCount(); ++g)
    world.SetGateState(g, NavGateState::Barred);
  AddPaths(world, NavigationWorld::PathFor::Walkers, a);
  // Every gate is left Closed, whatever it was before.
  for (int g = 0; g < world.GateCount(); ++g)
    world.SetGateState(g, NavGateState::Closed);
  return a;
}

TEST(NavBakeTest, Level0LoadedFromItsBakedFileAnswersAsBuilt) {
  egress::testing::TempDir dir;
  detail::NavTileCache& cache = detail::NavTileCache::Process();
  const std::filesystem::path previous = cache.BakedFolder();
  // The folder does not exist yet: it is made only after the first answers are taken, so the first
  // mesh cannot come from a baked file.
  cache.SetBakedFolder(dir.path() / "nav");
  cache.Clear();
  AppOptions o = egress::testing::TestOptions(dir);
  o.levelsDirectory = std::filesystem::path(EGRESS_SOURCE_DIR) / "levels";
  App app(o);
  app.log().StartCapture();
  ASSERT_TRUE(app.scenes().LoadScene("Level0"));
  NavigationWorld& world = app.Service<NavigationWorld>();
  ASSERT_TRUE(world.HasMesh());
  ASSERT_GT(world.GateCount(), 3) << "the level's doors are gates";
  const Answers built = Ask(world);

  std::filesystem::create_directories(dir.path() / "nav");
  std::filesystem::path file;
  ASSERT_TRUE(world.Bake(dir.path() / "nav", file)) << world.lastError();
  // With the cache still full, Build could answer from memory and never read the file.
  cache.Clear();
  app.log().ClearCaptured();
  ASSERT_TRUE(world.Build());
  // The log line proves where the mesh came from; the comparisons below would also hold for a mesh
  // built afresh.
  EXPECT_THAT(
      app.log().Captured(),
      ::testing::Contains(HasSubstr("Scene 'Level0': nav mesh loaded from " + file.string())));
  const Answers loaded = Ask(world);
  EXPECT_EQ(loaded.polygons, built.polygons);
  EXPECT_EQ(loaded.gatePolygons, built.gatePolygons);
  EXPECT_EQ(loaded.statuses, built.statuses);
  EXPECT_EQ(loaded.paths, built.paths);
  // Two meshes on which no path completes would compare as equal too, so at least one of the eight
  // statuses must be a complete path.
  EXPECT_NE(
      std::count(built.statuses.begin(), built.statuses.end(), NavMeshPathStatus::PathComplete), 0)
      << "some door leads to another";
  cache.SetBakedFolder(previous);
  cache.Clear();
}

}  // namespace
}  // namespace egress::navbake
