// egress-navbake --levels DIR --out DIR: loads every scene of the levels folder's build list
// as the game does and writes the baked file of its nav mesh into the out folder, where
// the game looks before it builds a mesh. Files of older geometry are removed. The build
// runs it whenever a level, a template or the nav code changes.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <set>

#include "apps/cli/CommandLine.h"
#include "platform/engine/App.h"
#include "platform/nav/NavigationWorld.h"

namespace fs = std::filesystem;

namespace egress::navbake {
namespace {

// Bakes one scene into out (nothing for a scene without nav geometry or one that does not
// load); false when its file could not be written.
bool BakeScene(const fs::path& levels, const std::string& scene, const fs::path& out,
               std::set<fs::path>& written) {
  egress::AppOptions options;
  options.name = "navbake";
  options.levelsDirectory = levels;
  options.dataDirectory = fs::temp_directory_path() / "egress-navbake";
  options.randomSeed = 1;
  options.echoLog = egress::Log::ForcedOnByEnvironment();
  egress::App app(options);
  app.log().SetEnabled(false);
  if (!app.scenes().LoadScene(scene)) {
    // The level checks name what is wrong with it; the game builds what it can load.
    std::cerr << "egress-navbake: " << scene << ": the scene does not load; not baked\n";
    return true;
  }
  auto& nav = app.Service<egress::nav::NavigationWorld>();
  if (!nav.HasMesh()) {
    std::cout << scene << ": no nav geometry\n";
    return true;
  }
  fs::path file;
  if (!nav.Bake(out, file)) {
    std::cerr << "egress-navbake: " << scene << ": " << nav.lastError() << "\n";
    return false;
  }
  written.insert(file.filename());
  std::printf("%s: %d polygons, %s\n", scene.c_str(), nav.PolygonCount(), file.string().c_str());
  return true;
}

}  // namespace
}  // namespace egress::navbake

int main(int argc, char** argv) {
  CLI::App cli{"Bakes the nav meshes of the egress levels into files the game loads."};
  fs::path levels, out;
  cli.add_option("--levels", levels, "Folder of the build list, the scenes and templates/")
      ->required()
      ->check(CLI::ExistingDirectory);
  cli.add_option("--out", out, "Folder of the baked files (made if missing)")->required();
  if (std::optional<int> status = egress::cli::Parse(cli, argc, argv)) return *status;

  std::error_code ec;
  fs::create_directories(out, ec);
  if (ec) {
    std::cerr << "egress-navbake: --out " << out.string() << ": " << ec.message() << "\n";
    return 1;
  }
  egress::AppOptions listOptions;
  listOptions.levelsDirectory = levels;
  listOptions.dataDirectory = fs::temp_directory_path() / "egress-navbake";
  const std::vector<std::string> scenes = egress::App(listOptions).scenes().BuildList();
  if (scenes.empty()) {
    std::cerr << "egress-navbake: " << (levels / "build_list.json").string()
              << ": no scenes listed\n";
    return 1;
  }
  std::set<fs::path> written;
  int failed = 0;
  for (const std::string& scene : scenes)
    failed += egress::navbake::BakeScene(levels, scene, out, written) ? 0 : 1;
  // Files of geometry that is gone would never be read again.
  for (const fs::directory_entry& entry : fs::directory_iterator(out, ec))
    if (entry.path().extension() == ".nav" && !written.count(entry.path().filename()))
      fs::remove(entry.path(), ec);
  return failed > 0 ? 1 : 0;
}
