// The default egress sim (four bots, Level0, the room server inside the process, as fast
// as it goes): game seconds per real second, and where the real time went. The machine is
// often shared: xCpuTime (game seconds per second of this process's processor time, the nav
// mesh's build threads included) moves less with the load than xRealTime.
#include <benchmark/benchmark.h>

#include <ctime>
#include <sstream>

#include "bots/Simulation.h"

namespace {

using namespace egress;

void Run(benchmark::State& state, int level, double seconds, int players = 4) {
  bots::SimOptions o;
  o.players = players;
  o.level = level;
  o.seconds = seconds;
  o.speed = 0;
  o.quiet = true;
  o.levelsDirectory = std::filesystem::path(EGRESS_SOURCE_DIR) / "levels";
  bots::SimResult last;
  double cpu = 1;
  for (auto _ : state) {
    std::ostringstream out;
    const std::clock_t start = std::clock();
    last = bots::RunSimulation(o, out);
    cpu = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    if (!last.ok()) state.SkipWithError(out.str().c_str());
  }
  const double real = last.realSeconds > 0 ? last.realSeconds : 1;
  state.counters["xRealTime"] = last.gameSeconds / real;
  state.counters["xCpuTime"] = last.gameSeconds / (cpu > 0 ? cpu : 1);
  state.counters["devicesShare"] = last.costs.devices / real;
  state.counters["botsShare"] = last.costs.bots / real;
  state.counters["serverShare"] = last.costs.server / real;
  state.counters["usPerFrame"] = 1e6 * (last.costs.devices + last.costs.bots + last.costs.server) /
                                 static_cast<double>(last.costs.frames > 0 ? last.costs.frames : 1);
}

void BM_DefaultSim(benchmark::State& state) {
  Run(state, 9, 60);
}
BENCHMARK(BM_DefaultSim)->Unit(benchmark::kMillisecond)->Iterations(3);

// Longer: the start (menus, the countdown, the level's load) weighs less.
void BM_DefaultSim300s(benchmark::State& state) {
  Run(state, 9, 300);
}
BENCHMARK(BM_DefaultSim300s)->Unit(benchmark::kMillisecond)->Iterations(1);

// The figure the command line gives: `egress sim --speed 0 --seconds 120`.
void BM_DefaultSim120s(benchmark::State& state) {
  Run(state, 9, 120);
}
BENCHMARK(BM_DefaultSim120s)->Unit(benchmark::kMillisecond)->Iterations(3);

// Two bots in Level0, where the roaming monster's spawner brings it in.
void BM_MonsterSim120s(benchmark::State& state) {
  Run(state, 9, 120, 2);
}
BENCHMARK(BM_MonsterSim120s)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CaveSystemSim(benchmark::State& state) {
  Run(state, 1, 120);
}
BENCHMARK(BM_CaveSystemSim)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
