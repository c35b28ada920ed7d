#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/Material.h"

namespace egress {

class App;

// A material table file as read: its sound materials and one line for every problem
// ("material 'Halo': unknown material key 'colour'"); a broken entry is left out.
struct MaterialTable {
  bool readable = false;  // the file could be opened
  std::vector<Material> materials;
  std::vector<std::string> problems;
};
MaterialTable ReadMaterialTable(const std::filesystem::path& file);

// The shared materials of one device, by name, read from levels/materials.json:
//   {"materials": {"GreenMat": {"color": "#00FF00"}, "Halo": {...}, ...}}
// Every renderer that names a material shares the one instance, so a change to a shared
// material shows on all of them. A name the file lacks gets a plain material of that
// name and one warning; a broken entry is left out with an error line naming it.
class MaterialLibrary {
 public:
  explicit MaterialLibrary(App& app);

  std::shared_ptr<Material> Get(std::string_view name);
  bool Contains(std::string_view name) const { return materials_.count(name) != 0; }
  // Adds or replaces one (tests, generated content).
  std::shared_ptr<Material> Add(Material material);
  // Reads a file's materials over the present ones; false when it cannot be read.
  bool Load(const std::filesystem::path& file);

 private:
  App& app_;
  std::map<std::string, std::shared_ptr<Material>, std::less<>> materials_;
};

}  // namespace egress
