#include "platform/nav/detail/SceneNavSettings.h"

#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/engine/App.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/SceneAsset.h"

namespace egress::nav::detail {

NavSettings SceneNavSettings(App& app, const Scene& scene) {
  if (scene.name.empty()) return {};
  // The scene manager does not keep a loaded scene's settings, so they are read again
  // from its file.
  std::filesystem::path file = app.LevelsDirectory() / (scene.name + ".json");
  if (!std::filesystem::exists(file)) return {};
  LoadContext context;
  auto asset = SceneAsset::Read(file, context);
  if (!asset || !asset->settings.is_object() || !asset->settings.contains("navigation")) return {};
  std::vector<std::string> problems;
  NavSettings settings = NavSettings::FromJson(asset->settings["navigation"], problems);
  for (const std::string& problem : problems)
    app.log().Error("Scene '" + scene.name + "': settings.navigation: " + problem);
  return settings;
}

}  // namespace egress::nav::detail
