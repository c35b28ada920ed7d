// One frame of the window client on a shipped level. The CPU side: what the world renderer
// gathers (culling, sorting, lamps per box) and the UI mesh (the HUD over the level),
// without the GL calls. The GPU side (with a display, else skipped): the world drawn at
// 1280x720 and finished, turning at the level's start, and close up to a wall, in the
// light of a flashlight held at the camera (the player's lamp, as the avatar carries it,
// with its shadow map; once without, for what the shadows cost). allThreadsMs is the CPU
// time of a frame summed over every thread (the software renderer's too): on a shared
// machine it moves far less with the load than the frame rate does.
// Run: build/bench/client/egress_client_bench (xvfb-run -a for the software renderer)
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "client/Font.h"
#include "client/UiRenderer.h"
#include "client/Window.h"
#include "client/WorldRenderer.h"
#include "client/WorldScene.h"
#include "platform/engine/App.h"
#include "platform/math/Quaternion.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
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

// The player's lamp on the camera, as the avatar's template has it.
void HoldFlashlight(Camera& camera, bool shadows) {
  auto* lamp = camera.gameObject().AddComponent<Light>();
  lamp->type = LightType::Spot;
  lamp->intensity = 2.5f;
  lamp->range = 18;
  lamp->spotAngle = 55;
  lamp->color = Color(1, 0.957f, 0.863f, 1);
  lamp->shadows = shadows;
}

// Turns the camera toward the nearest solid thing ahead of it, found by turning until a
// ray meets one within `within` metres, and moves it to `distance` metres from it.
void FaceAWall(App& app, Camera& camera, float within, float distance) {
  Transform& t = camera.transform();
  for (int yaw = 0; yaw < 360; yaw += 10) {
    t.set_rotation(Quaternion::Euler(0, static_cast<float>(yaw), 0));
    auto hit = app.Service<physics::PhysicsWorld>().Raycast(t.position(), t.forward(), within);
    if (hit && hit->distance > distance) {
      t.set_position(t.position() + t.forward() * (hit->distance - distance));
      return;
    }
  }
}

// The CPU time of every thread of the process so far, the software renderer's included, in
// milliseconds: what a frame costs the machine, whatever else runs on it.
double ProcessMilliseconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

void BM_WorldDraw(benchmark::State& state, const char* scene, bool closeUp, bool shadows) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) {
    state.SkipWithError("no display (run under xvfb-run -a)");
    return;
  }
  std::string error;
  auto window = Window::Open({}, error);
  WorldRenderer renderer;
  if (!window || !renderer.Init(error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  Level level(scene);
  if (!level.loaded || !level.camera) {
    state.SkipWithError("the level did not load with a main camera");
    return;
  }
  App::Scope scope(*level.app);
  HoldFlashlight(*level.camera, shadows);
  if (closeUp) FaceAWall(*level.app, *level.camera, 6, 1.2f);
  WorldScene world;
  int frame = 0;
  const double begin = ProcessMilliseconds();
  for (auto _ : state) {
    if (!closeUp) Turn(*level.camera, frame);
    ++frame;
    world.Gather(*level.app, level.camera, 1280.0f / 720, frame / 60.0);
    glViewport(0, 0, 1280, 720);
    renderer.Draw(world);
    glFinish();
    window->Swap();
  }
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(frame), benchmark::Counter::kIsRate);
  state.counters["allThreadsMs"] = (ProcessMilliseconds() - begin) / std::max(1, frame);
  state.counters["drawn"] = world.stats().drawn;
  state.counters["lights"] = world.stats().lightsUsed;
  state.SetLabel(window->RendererName());
}

BENCHMARK_CAPTURE(BM_WorldGather, Level0, "Level0")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_WorldGather, CaveSystem, "CaveSystem")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_UiMesh, Level0, "Level0")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_WorldDraw, Level0, "Level0", false, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_WorldDraw, Level0CloseUp, "Level0", true, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_WorldDraw, Level0CloseUpNoShadows, "Level0", true, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_WorldDraw, CaveSystem, "CaveSystem", false, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace egress::client
