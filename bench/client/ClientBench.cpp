// The CPU side of one frame of the window client on a shipped level: what the world
// renderer gathers (culling, sorting, lamps per box) and the UI mesh (the HUD over the
// level), without the GL calls. Run: build/bench/client/egress_client_bench
#include <benchmark/benchmark.h>

#include <filesystem>

#include "client/Font.h"
#include "client/UiRenderer.h"
#include "client/WorldScene.h"
#include "platform/engine/App.h"
#include "platform/math/Quaternion.h"
#include "platform/render/Camera.h"
#include "platform/ui/UiSystem.h"

namespace egress::client {
namespace {

// A level as the window sees it: loaded from the shipped levels, the HUD over it, the
// main camera at the level's start looking along the room.
struct Level {
  explicit Level(const char* scene) {
    AppOptions o;
    o.name = "bench";
    o.dataDirectory = std::filesystem::temp_directory_path() / "egress-client-bench";
    app = std::make_unique<App>(o);
    app->log().SetEnabled(false);
    App::Scope scope(*app);
    loaded = app->scenes().LoadScene(scene);
    app->Step(1.0 / 60);
    app->Instantiate("HUD", {}, Quaternion::Identity());
    app->Step(1.0 / 60);
    app->Service<ui::UiSystem>().SetScreenSize({1280, 720});
    camera = Camera::Main(*app);
    if (camera) camera->screenSize = {1280, 720};
    std::string error;
    font.Load("/usr/share/fonts/truetype/dejavu", error);
  }
  std::unique_ptr<App> app;
  bool loaded = false;
  Camera* camera = nullptr;
  FontAtlas font;
};

void Turn(Camera& camera, int frame) {
  camera.transform().set_rotation(Quaternion::Euler(0, static_cast<float>(frame % 360), 0));
}

void BM_WorldGather(benchmark::State& state, const char* scene) {
  Level level(scene);
  if (!level.loaded || !level.camera) {
    state.SkipWithError("the level did not load with a main camera");
    return;
  }
  WorldScene world;
  int frame = 0;
  for (auto _ : state) {
    Turn(*level.camera, frame++);
    world.Gather(*level.app, level.camera, 1280.0f / 720, frame / 60.0);
    benchmark::DoNotOptimize(world.opaque().data());
  }
  state.counters["renderers"] = world.stats().renderers;
  state.counters["drawn"] = world.stats().drawn;
  state.counters["lights"] = world.stats().lights;
}

void BM_UiMesh(benchmark::State& state, const char* scene) {
  Level level(scene);
  if (!level.loaded || !level.font.loaded()) {
    state.SkipWithError("the level or the font did not load");
    return;
  }
  UiRenderer ui(level.font);
  UiMesh mesh(level.font.whiteU(), level.font.whiteV());
  for (auto _ : state) {
    mesh.Clear();
    ui.Build(*level.app, {1280, 720}, level.camera, 0, mesh);
    benchmark::DoNotOptimize(mesh.vertices().data());
  }
  state.counters["vertices"] = static_cast<double>(mesh.vertices().size());
}

BENCHMARK_CAPTURE(BM_WorldGather, Level0, "Level0")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_WorldGather, CaveSystem, "CaveSystem")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_UiMesh, Level0, "Level0")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace egress::client
