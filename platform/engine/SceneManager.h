#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/engine/Event.h"

namespace egress {

class App;
struct SceneAsset;

// A loaded scene. Handle 0 is no scene; the objects that survive scene loads live in a
// scene of their own that is never active.
struct Scene {
  int handle = 0;
  std::string name;
  int buildIndex = -1;
  bool IsValid() const { return handle != 0; }
  bool operator==(const Scene& o) const { return handle == o.handle; }
};

enum class LoadSceneMode { Single, Additive };

// The progress of an asynchronous scene load: progress runs from 0 to 0.9 while the file
// is read and built, and reaches 1 with isDone when the scene has replaced the old one.
struct SceneLoadOperation {
  float progress = 0;
  bool isDone = false;
  std::string error;  // set when the load failed; isDone is then true as well
  Event<> completed;
};

// The scenes of one device: the build list (index and name), the active scene, loading
// by name or index. A load replaces every scene object except those marked to survive
// loads. Order of one load:
//   1. the active scene changed notification (old scene, new scene)
//   2. the old scene's objects are destroyed (OnDisable, OnDestroy)
//   3. the new scene's objects are created, woken and enabled (Awake, OnEnable)
//   4. the scene loaded notification; Start runs at the beginning of the next frame
// A load asked for during a frame happens at the end of that frame; one asked for
// between frames happens at once. A scene that is not in the build list, or whose file
// cannot be loaded, is refused with a log line naming it, and the current scene stays.
class SceneManager {
 public:
  explicit SceneManager(App& app);
  ~SceneManager();

  // levels/build_list.json: {"scenes": ["StartMenu", "Level0", ...]}.
  bool LoadBuildList(const std::filesystem::path& file, std::string* error = nullptr);
  void SetBuildList(std::vector<std::string> names) { buildList_ = std::move(names); }
  const std::vector<std::string>& BuildList() const { return buildList_; }
  int sceneCountInBuildSettings() const { return static_cast<int>(buildList_.size()); }
  int BuildIndexOf(std::string_view name) const;  // -1 when absent
  // Reads the scene `name` from `file` instead of the levels folder's NAME.json, for tools
  // that draw or check a file kept elsewhere; a name the build list lacks is added to its
  // end.
  void SetSceneFile(const std::string& name, std::filesystem::path file);

  Scene GetActiveScene() const { return active_; }
  // The active scene file's "settings" object (services read their part of it), or null.
  const nlohmann::json* ActiveSceneSettings() const;
  // The scene of the objects that survive loads.
  int PersistentSceneHandle() const { return PersistentHandle; }

  bool LoadScene(std::string_view name);
  bool LoadScene(int buildIndex);
  std::shared_ptr<SceneLoadOperation> LoadSceneAsync(std::string_view name);
  std::shared_ptr<SceneLoadOperation> LoadSceneAsync(int buildIndex);
  bool IsLoading() const { return pending_ != nullptr; }

  Event<Scene, Scene> activeSceneChanged;  // (old, new)
  Event<Scene, LoadSceneMode> sceneLoaded;
  Event<Scene> sceneUnloaded;

  // The frame loop calls this at the end of every frame.
  void ProcessPendingLoad();
  // A fresh, empty active scene (a device starts with one named "").
  void ResetToEmptyScene(std::string name = {});

  static constexpr int PersistentHandle = -1;

 private:
  struct PendingLoad {
    std::string name;
    int buildIndex;
    std::shared_ptr<SceneLoadOperation> operation;
    std::shared_ptr<const SceneAsset> asset;  // read on the first frame of an async load
    bool async;
  };
  std::optional<PendingLoad> Prepare(std::string_view name, int buildIndex,
                                     std::shared_ptr<SceneLoadOperation> op, bool async);
  bool Activate(PendingLoad& load);
  void Fail(PendingLoad& load, const std::string& message);
  std::filesystem::path FileOf(const std::string& name) const;

  App& app_;
  std::vector<std::string> buildList_;
  std::map<std::string, std::filesystem::path, std::less<>> sceneFiles_;
  Scene active_;
  std::shared_ptr<const SceneAsset> activeAsset_;
  int lastHandle_ = 0;
  std::unique_ptr<PendingLoad> pending_;
};

}  // namespace egress
