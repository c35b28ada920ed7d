/*
 * Loads one level and runs the checks over it, collecting what they find in a LevelReport.
 * CheckLevel first looks for the scene's level row, then loads the scene, and stops early if
 * either step fails. The checks then share one CheckState, through which the earlier ones hand
 * places to the later ones. CheckLevelFile only registers a file under its scene name before
 * taking the same path.
 */
#include "apps/egress-levelcheck/LevelCheck.h"

#include <chrono>
#include <cstdio>

#include "apps/egress-levelcheck/Checks.h"
#include "platform/engine/App.h"
#include "platform/nav/NavigationWorld.h"

namespace egress::levelcheck {

// For "Marks/Keypad" the root must be named "Marks" and the rest, "Keypad", is looked up below it.
// When several roots share the name, the search goes on to the next one if the rest is not found.
GameObject* FindInScene(App& app, int sceneHandle, const std::string& path) {
  size_t slash = path.find('/');
  std::string top = path.substr(0, slash);
  for (GameObject* root : app.RootObjects(sceneHandle)) {
    if (root->name() != top) continue;
    if (slash == std::string::npos) return root;
    if (Transform* t = root->transform().Find(path.substr(slash + 1))) return &t->gameObject();
  }
  return nullptr;
}

GameObject* CheckState::Find(const std::string& path) const {
  return FindInScene(app, sceneHandle, path);
}

namespace {

bool Load(App& app, const std::string& scene, LevelReport& report) {
  SceneManager& scenes = app.scenes();
  if (scenes.BuildIndexOf(scene) < 0) {
    std::vector<std::string> list = scenes.BuildList();
    // Appended last, so that the scenes already listed keep their build indices.
    list.push_back(scene);
    scenes.SetBuildList(std::move(list));
  }
  // The nav mesh is built when the scene has loaded, from the level's static boxes, by a
  // navigation world made now: one made later (by the path checks) would build it outside
  // the time measured here.
  app.Service<nav::NavigationWorld>();
  app.log().StartCapture();
  // Lines captured before this load would otherwise be reported as this scene's problems.
  app.log().ClearCaptured();
  auto start = std::chrono::steady_clock::now();
  bool loaded = scenes.LoadScene(scene);
  std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
  report.loadMilliseconds = took.count();
  // Logged errors count even when the load succeeds; the 7 characters of "error: " give way to the
  // scene's name.
  for (const std::string& line : app.log().Captured())
    if (line.rfind("error: ", 0) == 0) report.problems.push_back(scene + ": " + line.substr(7));
  if (!loaded) report.problems.push_back(scene + ": the scene does not load");
  return loaded;
}

}  // namespace

LevelReport CheckLevel(App& app, const std::string& scene) {
  App::Scope scope(app);
  LevelReport report;
  report.scene = scene;
  const core::LevelRow* row = core::LevelTable::Of(app).Find(scene);
  if (row == nullptr || row->isMenu) {
    report.problems.push_back(scene +
                              ": not a level scene (the level table has no level row for it)");
    return report;
  }
  if (!Load(app, scene, report)) return report;
  // The handle is read after Load, when the checked scene has become the active one.
  CheckState state{app, report, *row, app.scenes().GetActiveScene().handle, nullptr, {}, {}};
  report.objects = app.ObjectCount();
  // This goes first because it sets the registry and adds the starts and targets between which
  // CheckPaths asks for paths.
  CheckRegistry(state);
  CheckLevelObjects(state);
  CheckAreas(state);
  CheckDoors(state);
  CheckExits(state);
  CheckPaths(state);
  CheckHideSpots(state);
  CheckMachines(state);
  return report;
}

// The file's stem picks the table row: "Poolrooms.json" in any folder is checked by the rules of
// "Poolrooms".
LevelReport CheckLevelFile(App& app, const std::filesystem::path& file) {
  const std::string scene = file.stem().string();
  app.scenes().SetSceneFile(scene, file);
  return CheckLevel(app, scene);
}

bool IsLevel(App& app, const std::string& scene) {
  const core::LevelRow* row = core::LevelTable::Of(app).Find(scene);
  return row != nullptr && !row->isMenu;
}

std::string Describe(const LevelReport& r) {
  char text[256];
  std::snprintf(text, sizeof text,
                "loaded with its nav mesh in %.0f ms; %zu objects, %d nav polygons, %zu way "
                "points, %zu exits, %zu paths",
                r.loadMilliseconds, r.objects, r.navPolygons, r.wayPoints, r.exits, r.paths);
  return text;
}

}  // namespace egress::levelcheck
