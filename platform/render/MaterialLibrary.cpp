#include "platform/render/MaterialLibrary.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/engine/App.h"
#include "platform/engine/FormatVersion.h"

namespace egress {

MaterialLibrary::MaterialLibrary(App& app) : app_(app) {
  Load(app.LevelsDirectory() / "materials.json");
}

bool MaterialLibrary::Load(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  Json root = Json::parse(in, nullptr, false);
  if (auto problem = CheckFormatVersion(root, MaterialFormatVersion); !problem.empty()) {
    app_.log().Error(file.string() + ": " + problem + "; no material of it is used");
    return true;
  }
  auto list = root.is_object() ? root.find("materials") : root.end();
  if (list == root.end() || !list->is_object()) {
    app_.log().Error(file.string() + ": expected {\"materials\": {name: material, ...}}");
    return true;
  }
  for (const auto& [name, entry] : list->items()) {
    LoadContext context;
    if (auto m = Material::FromJson(entry, name, context)) {
      Add(std::move(*m));
      continue;
    }
    for (const auto& p : context.Problems())
      app_.log().Error(file.string() + ": material '" + name + "': " + p.message);
  }
  return true;
}

std::shared_ptr<Material> MaterialLibrary::Add(Material material) {
  auto shared = std::make_shared<Material>(std::move(material));
  materials_[shared->name] = shared;
  return shared;
}

std::shared_ptr<Material> MaterialLibrary::Get(std::string_view name) {
  if (auto it = materials_.find(name); it != materials_.end()) return it->second;
  app_.log().Warning("Unknown material '" + std::string(name) + "': a plain one is used");
  return Add(Material(std::string(name)));
}

}  // namespace egress
