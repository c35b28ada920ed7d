#include <benchmark/benchmark.h>

#include <recastnavigation/DetourCrowd.h>
#include <recastnavigation/DetourNavMeshQuery.h>

#include <memory>
#include <vector>

#include "platform/engine/App.h"
#include "platform/engine/tests/TestSupport.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/nav/NavMeshGate.h"
#include "platform/nav/NavigationWorld.h"
#include "platform/nav/detail/AgentCrowd.h"
#include "platform/nav/detail/NavMeshBuild.h"
#include "platform/nav/detail/NavMeshData.h"
#include "platform/nav/detail/NavTileCache.h"
#include "platform/nav/tests/NavTestLevels.h"

namespace {

using namespace egress;
using namespace egress::nav;

// From the middle of one corner room of the 100 m level to the middle of the opposite one.
constexpr Vector3 From{5, 0, 5}, To{95, 0, 95};
constexpr float Frame = 1.0f / 60;
constexpr int CrowdSize = 20;

// One device with the 100 m level built, shared by the query and crowd cases.
struct Fixture {
  egress::testing::TempDir dir;
  App app{egress::testing::TestOptions(dir, "bench")};
  NavigationWorld& world = app.Service<NavigationWorld>();
  Fixture() {
    if (!world.BuildFrom(nav::testing::Level100m().geometry, NavSettings{}))
      throw std::runtime_error(world.lastError());
  }
};
Fixture& Shared() {
  static Fixture f;
  return f;
}

// Start and goal of agent i: scattered over the level, each goal across it from its start.
Vector3 Start(int i) {
  return {5.0f + static_cast<float>((i * 37) % 10) * 10, 0,
          5.0f + static_cast<float>((i * 53) % 10) * 10};
}
Vector3 Goal(int i) {
  Vector3 s = Start(i);
  return {100 - s.x, 0, 100 - s.z};
}

// The build from the level's boxes: the process's tile cache is emptied before each one,
// or every build after the first would be a copy of its tiles.
enum class Source { Built, Copied, Loaded };
void BuildNavMesh100m(benchmark::State& state, Source source) {
  egress::testing::TempDir dir;
  App app{egress::testing::TestOptions(dir, "bench")};
  NavigationWorld& world = app.Service<NavigationWorld>();
  nav::testing::Level level = nav::testing::Level100m();
  detail::NavTileCache& cache = detail::NavTileCache::Process();
  const std::filesystem::path folder = cache.BakedFolder();
  cache.SetBakedFolder(source == Source::Loaded ? dir.path() : std::filesystem::path());
  std::string error;
  if (source == Source::Loaded &&
      !detail::BakeNavMesh(level.geometry, NavSettings{}, dir.path(), error))
    state.SkipWithError(error.c_str());
  for (auto _ : state) {
    if (source != Source::Copied) {
      state.PauseTiming();
      cache.Clear();
      state.ResumeTiming();
    }
    if (!world.BuildFrom(level.geometry, NavSettings{})) state.SkipWithError("build failed");
  }
  cache.SetBakedFolder(folder);
  state.counters["boxes"] = static_cast<double>(level.geometry.boxes().size());
  state.counters["polygons"] = world.PolygonCount();
}
void BM_BuildNavMesh100m(benchmark::State& state) {
  BuildNavMesh100m(state, Source::Built);
}
BENCHMARK(BM_BuildNavMesh100m)->Unit(benchmark::kMillisecond);
// What a second device of the process pays for the same level: a copy of the cached tiles.
void BM_CopyCachedNavMesh100m(benchmark::State& state) {
  BuildNavMesh100m(state, Source::Copied);
}
BENCHMARK(BM_CopyCachedNavMesh100m)->Unit(benchmark::kMillisecond);
// What the first device of a process pays for a level the build baked: reading and checking
// its file, and a copy of its tiles.
void BM_LoadBakedNavMesh100m(benchmark::State& state) {
  BuildNavMesh100m(state, Source::Loaded);
}
BENCHMARK(BM_LoadBakedNavMesh100m)->Unit(benchmark::kMillisecond);

void BM_PathQuery100m(benchmark::State& state) {
  NavigationWorld& world = Shared().world;
  NavMeshPath path;
  for (auto _ : state) {
    world.CalculatePath(From, To, path);
    benchmark::DoNotOptimize(path.corners.data());
  }
  if (path.status != NavMeshPathStatus::PathComplete) state.SkipWithError("no complete path");
  state.counters["corners"] = static_cast<double>(path.corners.size());
  state.counters["metres"] = path.Length();
}
BENCHMARK(BM_PathQuery100m)->Unit(benchmark::kMicrosecond);

// The same query made straight on Detour: nearest polygons, the polygon path, the corners.
void BM_PathQuery100m_Raw(benchmark::State& state) {
  const detail::NavMeshData& mesh = *Shared().world.meshData();
  const dtNavMeshQuery& q = mesh.query();
  float ext[3], from[3], to[3], a[3], b[3];
  detail::ToDetour(mesh.PointExtents(), ext);
  detail::ToDetour(From, from);
  detail::ToDetour(To, to);
  std::vector<dtPolyRef> polys(detail::NavMeshData::MaxPathPolys);
  std::vector<float> corners(detail::NavMeshData::MaxCorners * 3);
  int polyCount = 0, cornerCount = 0;
  for (auto _ : state) {
    dtPolyRef start = 0, end = 0;
    q.findNearestPoly(from, ext, &mesh.filter(), &start, a);
    q.findNearestPoly(to, ext, &mesh.filter(), &end, b);
    q.findPath(start, end, a, b, &mesh.filter(), polys.data(), &polyCount,
               detail::NavMeshData::MaxPathPolys);
    q.findStraightPath(a, b, polys.data(), polyCount, corners.data(), nullptr, nullptr,
                       &cornerCount, detail::NavMeshData::MaxCorners);
    benchmark::DoNotOptimize(corners.data());
  }
  state.counters["polys"] = polyCount;
  state.counters["corners"] = cornerCount;
}
BENCHMARK(BM_PathQuery100m_Raw)->Unit(benchmark::kMicrosecond);

// 20 agents walking across the level; one agent update, as the frame loop runs it.
void BM_CrowdUpdate20(benchmark::State& state) {
  Fixture f;
  std::vector<NavMeshAgent*> agents;
  for (int i = 0; i < CrowdSize; ++i)
    agents.push_back(f.app.CreateObject("Agent")->AddComponent<NavMeshAgent>());
  // Every agent back at its start, heading for its goal, past the first path searches.
  auto restart = [&] {
    for (int i = 0; i < CrowdSize; ++i) {
      agents[static_cast<size_t>(i)]->Warp(Start(i));
      agents[static_cast<size_t>(i)]->SetDestination(Goal(i));
    }
    for (int i = 0; i < 120; ++i)
      f.world.UpdateAgents(Frame);
  };
  restart();
  long frames = 0;
  for (auto _ : state) {
    f.world.UpdateAgents(Frame);
    if (++frames % 600 == 0) {  // every 10 s of walking, so nobody runs out of path
      state.PauseTiming();
      restart();
      state.ResumeTiming();
    }
  }
  state.counters["agents"] = f.world.crowd()->Count();
}
BENCHMARK(BM_CrowdUpdate20)->Unit(benchmark::kMicrosecond);

// The same 20 agents on a crowd of Detour's own, with the same parameters.
void BM_CrowdUpdate20_Raw(benchmark::State& state) {
  const detail::NavMeshData& mesh = *Shared().world.meshData();
  std::unique_ptr<dtCrowd, detail::CrowdDeleter> crowd(dtAllocCrowd());
  crowd->init(32, 2.0f, &mesh.mesh());
  dtCrowdAgentParams p{};
  p.radius = 0.4f;
  p.height = 1.8f;
  p.maxAcceleration = 8;
  p.maxSpeed = 3.5f;
  p.collisionQueryRange = p.radius * 12;
  p.pathOptimizationRange = p.radius * 30;
  p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_OPTIMIZE_VIS |
                  DT_CROWD_OPTIMIZE_TOPO;
  dtObstacleAvoidanceParams avoid = *crowd->getObstacleAvoidanceParams(0);
  avoid.adaptiveDivs = 7;
  avoid.adaptiveRings = 2;
  avoid.adaptiveDepth = 3;
  crowd->setObstacleAvoidanceParams(0, &avoid);
  for (int area = 0; area < DT_MAX_AREAS; ++area)
    crowd->getEditableFilter(0)->setAreaCost(area, detail::NavMeshData::AreaCost);
  float ext[3];
  detail::ToDetour(mesh.PointExtents(), ext);
  auto send = [&] {
    for (int i = 0; i < CrowdSize; ++i) {
      dtPolyRef ref = 0;
      float pos[3], at[3];
      detail::ToDetour(Goal(i), pos);
      mesh.query().findNearestPoly(pos, ext, &mesh.filter(), &ref, at);
      crowd->requestMoveTarget(i, ref, at);
    }
  };
  // Every agent back at its start, heading for its goal, past the first path searches.
  auto restart = [&] {
    for (int i = 0; i < CrowdSize; ++i) {
      crowd->removeAgent(i);
      float pos[3];
      detail::ToDetour(Start(i), pos);
      crowd->addAgent(pos, &p);
    }
    send();
    for (int i = 0; i < 120; ++i)
      crowd->update(Frame, nullptr);
  };
  restart();
  long frames = 0;
  for (auto _ : state) {
    crowd->update(Frame, nullptr);
    if (++frames % 600 == 0) {
      state.PauseTiming();
      restart();
      state.ResumeTiming();
    }
  }
  state.counters["agents"] = crowd->getAgentCount();
}
BENCHMARK(BM_CrowdUpdate20_Raw)->Unit(benchmark::kMicrosecond);

// A door toggled: the flags of its gate's polygons rewritten, no rebuild.
static void BM_GateToggle(benchmark::State& state) {
  egress::testing::TempDir dir;
  App app{egress::testing::TestOptions(dir)};
  NavigationWorld& world = app.Service<NavigationWorld>();
  NavGeometryBuilder g;
  g.AddBox({0, -0.1f, 0}, {12, 0.2f, 6});
  g.AddBox({0, 1.5f, -1.9f}, {0.2f, 3, 2.2f});
  g.AddBox({0, 1.5f, 1.9f}, {0.2f, 3, 2.2f});
  int gate = g.AddGate({0, 0.9f, 0}, {0.8f, 2, 1.6f});
  world.BuildFrom(g, NavSettings{});
  bool blocked = false;
  for (auto _ : state) {
    blocked = !blocked;
    world.SetGateState(gate, blocked ? NavGateState::Blocked : NavGateState::Open);
  }
  state.counters["polygons"] = world.GatePolygonCount(gate);
}
BENCHMARK(BM_GateToggle)->Unit(benchmark::kNanosecond);

}  // namespace
