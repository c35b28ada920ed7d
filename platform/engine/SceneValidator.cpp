/*
 * Dry-runs a scene or template file: one LoadContext collects the problems from both reading and
 * building, and the objects built are discarded instead of being activated.
 */
#include "platform/engine/SceneValidator.h"

#include "platform/engine/App.h"
#include "platform/engine/SceneBuilder.h"

namespace egress {

std::vector<LoadProblem> ValidateSceneFile(App& app, const std::filesystem::path& file,
                                           std::vector<NamedEntry>* names) {
  App::Scope scope(app);
  LoadContext context;
  auto asset = SceneAsset::Read(file, context);
  if (asset) {
    std::string expected = file.stem().string();
    if (asset->name != expected) {
      context.file = file.string();
      context.Problem(std::string(asset->isTemplate ? "template" : "scene") + " '" + asset->name +
                      "' must live in a file named '" + asset->name + ".json'");
    }
    SceneBuilder builder(app, context);
    builder.Build(*asset, app.scenes().GetActiveScene().handle);
    builder.Discard();
  }
  // Both results come from the context, so a file that could not be read still reports what was
  // recorded before reading stopped.
  if (names != nullptr) *names = context.NamesUsed();
  return context.Problems();
}

}  // namespace egress
