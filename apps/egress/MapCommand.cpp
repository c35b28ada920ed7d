/*
 * Declares the "map" subcommand and runs it: the scene argument is resolved to a name and perhaps
 * a file, a quiet App is set up on the right levels folder, and DrawLevelMap does the drawing.
 * AddMapCommand must run before parsing, which fills the MapArgs that RunMap then reads.
 */
#include "apps/egress/MapCommand.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>

#include "apps/cli/CommandLine.h"
#include "apps/egress/LevelMap.h"
#include "platform/engine/App.h"

namespace egress::commands {

namespace {

// A word names a file when it reads like one; anything else is a scene of the levels
// folder.
bool NamesAFile(const std::string& word) {
  // "Level0" is a scene name; "Level0.json" and "maps/Level0" are files, the latter taken
  // literally with no extension added.
  return std::filesystem::path(word).extension() == ".json" || word.find('/') != std::string::npos;
}

}  // namespace

// The options write into a's fields during parsing, so a must outlive the parse.
CLI::App* AddMapCommand(CLI::App& cli, MapArgs& a) {
  CLI::App* map = cli.add_subcommand("map", "Draws a level seen from above as a PNG");
  map->add_option("scene", a.scene,
                  "a scene of the levels folder by name (Level0), or a scene file "
                  "(path/Level0.json), which is drawn as it stands")
      ->required();
  map->add_option("--out", a.out, "the PNG to write")->required();
  map->add_option("--levels", a.levels,
                  "folder of the build list, templates and materials (default: the scene "
                  "file's folder, else the levels folder)")
      ->check(CLI::ExistingDirectory);
  map->add_option("--scale", a.scale, "pixels per metre")->check(CLI::Range(1.0, 100.0));
  return map;
}

int RunMap(const MapArgs& a) {
  std::string scene = a.scene;
  std::filesystem::path levels = a.levels;
  std::filesystem::path file;
  if (NamesAFile(a.scene)) {
    // Made absolute so that a bare "Level0.json" still has a parent folder to serve as the levels
    // folder.
    file = std::filesystem::absolute(a.scene);
    if (!std::filesystem::is_regular_file(file)) {
      std::cerr << "egress map: scene: no such file \"" << a.scene << "\"\n";
      return cli::UsageError;
    }
    scene = file.stem().string();
    // A folder given with --levels wins over the scene file's own.
    if (levels.empty()) levels = file.parent_path();
  }
  AppOptions options;
  options.name = "map";
  options.levelsDirectory = levels;
  options.dataDirectory = std::filesystem::temp_directory_path() / "egress-map";
  options.echoLog = Log::ForcedOnByEnvironment();
  App app(options);
  app.log().SetEnabled(false);
  // Ties the name to this file before DrawLevelMap loads the scene by that name.
  if (!file.empty()) app.scenes().SetSceneFile(scene, file);
  levelmap::MapOptions mapOptions;
  mapOptions.pixelsPerMetre = a.scale;
  levelmap::MapResult r = levelmap::DrawLevelMap(app, scene, a.out, mapOptions);
  // Failures while loading or drawing exit with 1, apart from the usage error for a missing file.
  if (!r.error.empty()) {
    std::cerr << "egress map: " << r.error << "\n";
    return 1;
  }
  std::printf(
      "%s: %.0f m x %.0f m, loaded with its nav mesh (%d polygons) in %.1f ms; wrote "
      "%dx%d pixels to %s\n",
      file.empty() ? scene.c_str() : file.string().c_str(), r.extentX, r.extentZ, r.navPolygons,
      r.loadMilliseconds, r.width, r.height, a.out.string().c_str());
  return 0;
}

}  // namespace egress::commands
