/*
 * Turns template names into parsed assets and assets into live objects. Get reads a file once and
 * caches it, Add puts parsed text into the same cache, and Instantiate builds a copy from whatever
 * Get returns. Failures are not cached, so a corrected file is picked up on the next request.
 */
#include "platform/engine/TemplateLibrary.h"

#include "platform/engine/App.h"
#include "platform/engine/SceneBuilder.h"

namespace egress {

namespace {
bool IsPlainName(std::string_view name) {
  // Template names are file names inside levels/templates: no paths.
  if (name.empty() || name == "." || name == "..") return false;
  // A name such as "../Level0" is refused for its slash; the backslash is a separator on Windows,
  // and a NUL would cut the path short.
  return name.find('/') == std::string_view::npos && name.find('\\') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}
}  // namespace

std::shared_ptr<const SceneAsset> TemplateLibrary::Get(std::string_view name,
                                                       LoadContext& context) {
  if (auto it = cache_.find(name); it != cache_.end()) return it->second;
  if (!IsPlainName(name)) {
    context.Problem("'" + std::string(name) + "' is not a template name");
    return nullptr;
  }
  auto file = app_.LevelsDirectory() / "templates" / (std::string(name) + ".json");
  std::shared_ptr<const SceneAsset> asset = SceneAsset::Read(file, context);
  if (!asset) return nullptr;
  // The name inside must equal the requested one exactly, so a file system that ignores case can't
  // cache one template under two spellings.
  if (!asset->isTemplate || asset->name != name) {
    context.Problem("expected the template '" + std::string(name) + "' in this file");
    return nullptr;
  }
  cache_[std::string(name)] = asset;
  return asset;
}

// True only means that a cached template or a file is there; Get may still refuse the file's
// content. With the error code, a failing file system gives false and does not throw.
bool TemplateLibrary::Exists(std::string_view name) {
  if (cache_.count(name)) return true;
  if (!IsPlainName(name)) return false;
  std::error_code ec;
  return std::filesystem::exists(
      app_.LevelsDirectory() / "templates" / (std::string(name) + ".json"), ec);
}

bool TemplateLibrary::Add(std::string_view name, std::string_view jsonText, std::string* error) {
  LoadContext context;
  auto asset = SceneAsset::Parse(jsonText, "template " + std::string(name), context);
  if (asset && !asset->isTemplate) context.Problem("is a scene, not a template");
  // Relies on Parse recording a problem whenever it returns null. On failure a cached template of
  // the same name stays.
  if (context.HasProblems()) {
    if (error) *error = context.Problems().front().Text();
    return false;
  }
  asset->name = std::string(name);
  cache_[std::string(name)] = std::move(asset);
  return true;
}

GameObject* TemplateLibrary::Instantiate(std::string_view name, Vector3 position,
                                         Quaternion rotation, Transform* parent) {
  LoadContext context;
  auto asset = Get(name, context);
  SceneBuilder builder(app_, context);
  // The copy joins its parent's scene, so under an object that survives loads it belongs to the
  // persistent scene.
  int scene = parent ? parent->gameObject().sceneHandle() : app_.scenes().GetActiveScene().handle;
  if (!asset || !builder.Build(*asset, scene, parent, position, rotation)) {
    // A failed build may have created some of the objects already; they are removed before
    // anything is activated.
    builder.Discard();
    app_.log().Error("Cannot instantiate template '" + std::string(name) + "'");
    for (const auto& p : context.Problems())
      app_.log().Error(p.Text());
    return nullptr;
  }
  builder.Activate();
  return builder.Roots().empty() ? nullptr : builder.Roots().front();
}

}  // namespace egress
