// Per-frame cost of components and routines, and loading a large scene file.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/engine/App.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/prefs/PreferenceStore.h"

namespace egress {
namespace {

class Spinner : public Component {
 public:
  float angle = 0;

 protected:
  void Update() override { angle += 1.0f; }
};
EGRESS_REGISTER_COMPONENT(Spinner) {
  fields.Field("angle", &Spinner::angle);
}

AppOptions BenchOptions(const std::string& name) {
  AppOptions o;
  o.name = name;
  auto root = std::filesystem::temp_directory_path() / ("egress-bench-" + name);
  o.dataDirectory = root / "data";
  o.levelsDirectory = root / "levels";
  return o;
}

// One frame of 10,000 components that each have an Update; the time per component is
// the frame time divided by the count (reported as items).
void BM_FrameWithUpdatingComponents(benchmark::State& state) {
  App app(BenchOptions("frame"));
  const int count = static_cast<int>(state.range(0));
  for (int i = 0; i < count; ++i)
    app.CreateObject("S")->AddComponent<Spinner>();
  app.Step(0.016);
  for (auto _ : state)
    app.Step(0.016);
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_FrameWithUpdatingComponents)->Arg(10000);

class Waiter : public Component {
 public:
  int resumed = 0;
};

Routine EveryFrame(Waiter& w) {
  while (true) {
    co_await NextFrame();
    ++w.resumed;
  }
}

// The cost of resuming one waiting routine: 10,000 routines waiting a frame each.
void BM_ResumeWaitingRoutines(benchmark::State& state) {
  App app(BenchOptions("routines"));
  const int count = static_cast<int>(state.range(0));
  auto* w = app.CreateObject("W")->AddComponent<Waiter>();
  for (int i = 0; i < count; ++i)
    w->StartRoutine(EveryFrame(*w));
  app.Step(0.016);
  for (auto _ : state)
    app.Step(0.016);
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ResumeWaitingRoutines)->Arg(10000);

Routine Ticking(Waiter& w, double seconds) {
  while (true) {
    co_await WaitSeconds(seconds);
    ++w.resumed;
  }
}

// Routines waiting game seconds, all due every frame: the timer heap's cost per resume.
void BM_ResumeTimedRoutines(benchmark::State& state) {
  App app(BenchOptions("timers"));
  const int count = static_cast<int>(state.range(0));
  auto* w = app.CreateObject("W")->AddComponent<Waiter>();
  for (int i = 0; i < count; ++i)
    w->StartRoutine(Ticking(*w, 0.01));
  app.Step(0.016);
  for (auto _ : state)
    app.Step(0.016);
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ResumeTimedRoutines)->Arg(10000);

// A scene file of 5,000 objects in rooms of ten, each with a component and a reference.
std::filesystem::path WriteLargeScene(const AppOptions& o, int objects) {
  nlohmann::json scene = {{"scene", "Large"}, {"objects", nlohmann::json::array()}};
  for (int room = 0; room < objects / 10; ++room) {
    nlohmann::json r = {{"name", "Room" + std::to_string(room)},
                        {"position", {room % 50 * 10, 0, room / 50 * 10}},
                        {"children", nlohmann::json::array()}};
    for (int i = 0; i < 9; ++i)
      r["children"].push_back({{"name", "Thing" + std::to_string(i)},
                               {"position", {i, 0, 1}},
                               {"rotation", {0, i * 10, 0}},
                               {"components", {{{"type", "Spinner"}, {"angle", i}}}}});
    scene["objects"].push_back(r);
  }
  std::filesystem::create_directories(o.levelsDirectory);
  std::ofstream(o.levelsDirectory / "build_list.json") << R"({"scenes": ["Empty", "Large"]})";
  std::ofstream(o.levelsDirectory / "Empty.json") << R"({"scene": "Empty", "objects": []})";
  std::ofstream(o.levelsDirectory / "Large.json") << scene.dump();
  return o.levelsDirectory / "Large.json";
}

void BM_LoadSceneOf5000Objects(benchmark::State& state) {
  AppOptions o = BenchOptions("load");
  WriteLargeScene(o, 5000);
  App app(o);
  for (auto _ : state) {
    app.scenes().LoadScene("Large");
    state.PauseTiming();
    app.scenes().LoadScene("Empty");
    state.ResumeTiming();
  }
  state.counters["objects"] = static_cast<double>(5000);
}
BENCHMARK(BM_LoadSceneOf5000Objects)->Unit(benchmark::kMillisecond);

void BM_PreferenceSave(benchmark::State& state) {
  App app(BenchOptions("prefs"));
  int value = 0;
  for (auto _ : state)
    app.prefs().SaveInt("Coins", ++value);
}
BENCHMARK(BM_PreferenceSave)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace egress
