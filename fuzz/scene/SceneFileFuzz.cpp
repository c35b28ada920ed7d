// Feeds arbitrary bytes to the scene-file reader and builder: whatever the input, loading
// reports problems or builds objects, and never crashes or leaves objects behind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "platform/engine/App.h"
#include "platform/engine/SceneBuilder.h"

namespace {

egress::App& Device() {
  static egress::App* app = [] {
    egress::AppOptions options;
    options.name = "fuzz";
    auto root = std::filesystem::temp_directory_path() / "egress-fuzz-scene";
    options.dataDirectory = root / "data";
    options.levelsDirectory = root / "levels";
    return new egress::App(options);
  }();
  return *app;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  egress::App& app = Device();
  egress::App::Scope scope(app);
  egress::LoadContext context;
  auto asset = egress::SceneAsset::Parse(
      std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.json", context);
  if (asset) {
    egress::SceneBuilder builder(app, context);
    if (builder.Build(*asset, app.scenes().GetActiveScene().handle)) builder.Activate();
    for (auto* root : builder.Roots())
      app.DestroyImmediate(root);
  }
  if (app.ObjectCount() != 0) std::abort();  // something was left behind
  return 0;
}
