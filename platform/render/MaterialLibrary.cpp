/*
 * Reads a material table from disk and serves its materials by name. ReadMaterialTable only
 * parses, collecting materials and problems without touching a library; Load then logs the
 * problems and passes the materials to Add. The constructor loads the level table first, and Get
 * fills gaps later with plain materials.
 */
#include "platform/render/MaterialLibrary.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/engine/App.h"
#include "platform/engine/FormatVersion.h"

namespace egress {

MaterialLibrary::MaterialLibrary(App& app) : app_(app) {
  // A file that cannot be opened logs nothing here and leaves the library empty.
  Load(app.LevelsDirectory() / "materials.json");
}

MaterialTable ReadMaterialTable(const std::filesystem::path& file) {
  MaterialTable table;
  std::ifstream in(file, std::ios::binary);
  if (!in) return table;
  table.readable = true;
  Json root;
  try {
    root = Json::parse(in);
  } catch (const Json::exception& e) {
    table.problems.push_back(std::string("malformed JSON: ") + e.what());
    return table;
  }
  // The version is checked before any entry is read, so a table in an unsuitable format adds no
  // materials.
  if (auto problem = CheckFormatVersion(root, MaterialFormatVersion); !problem.empty()) {
    table.problems.push_back(problem + "; no material of it is used");
    return table;
  }
  auto list = root.is_object() ? root.find("materials") : root.end();
  if (list == root.end() || !list->is_object()) {
    table.problems.push_back("expected {\"materials\": {name: material, ...}}");
    return table;
  }
  for (const auto& [key, value] : root.items())
    if (key != "materials" && key != "format")
      table.problems.push_back("unknown key \"" + key + "\" at the top");
  for (const auto& [name, entry] : list->items()) {
    // A fresh context for each entry keeps its problems under its own name.
    LoadContext context;
    if (auto m = Material::FromJson(entry, name, context)) {
      table.materials.push_back(std::move(*m));
      continue;
    }
    for (const auto& p : context.Problems())
      table.problems.push_back("material '" + name + "': " + p.message);
  }
  return table;
}

bool MaterialLibrary::Load(const std::filesystem::path& file) {
  MaterialTable table = ReadMaterialTable(file);
  for (const std::string& problem : table.problems)
    app_.log().Error(file.string() + ": " + problem);
  for (Material& m : table.materials)
    Add(std::move(m));
  return table.readable;
}

std::shared_ptr<Material> MaterialLibrary::Add(Material material) {
  auto shared = std::make_shared<Material>(std::move(material));
  // Replacing a name swaps only the map's pointer; holders of the earlier instance keep it alive
  // and do not see the new one.
  materials_[shared->name] = shared;
  return shared;
}

std::shared_ptr<Material> MaterialLibrary::Get(std::string_view name) {
  if (auto it = materials_.find(name); it != materials_.end()) return it->second;
  app_.log().Warning("Unknown material '" + std::string(name) + "': a plain one is used");
  // Storing the plain material makes the next request for this name find it, so the warning is not
  // repeated and callers share it.
  return Add(Material(std::string(name)));
}

}  // namespace egress
