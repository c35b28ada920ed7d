#include "platform/nav/detail/SceneNavSettings.h"

#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/engine/App.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/SceneAsset.h"

namespace egress::nav::detail {

NavSettings SceneNavSettings(App& app, const Scene& scene) {
  if (scene.name.empty()) return {};
  // The active scene's own file, as it was loaded; a scene made some other way (by a tool
  // or a test) by the file of its name.
  std::shared_ptr<const SceneAsset> asset;
  const nlohmann::json* sceneSettings = nullptr;
  if (scene == app.scenes().GetActiveScene()) sceneSettings = app.scenes().ActiveSceneSettings();
  if (!sceneSettings) {
    std::filesystem::path file = app.LevelsDirectory() / (scene.name + ".json");
    if (!std::filesystem::exists(file)) return {};
    LoadContext context;
    asset = SceneAsset::Read(file, context);
    if (asset) sceneSettings = &asset->settings;
  }
  if (!sceneSettings || !sceneSettings->is_object() || !sceneSettings->contains("navigation"))
    return {};
  std::vector<std::string> problems;
  NavSettings settings = NavSettings::FromJson(sceneSettings->at("navigation"), problems);
  for (const std::string& problem : problems)
    app.log().Error("Scene '" + scene.name + "': settings.navigation: " + problem);
  return settings;
}

}  // namespace egress::nav::detail
