// egress: the game's main executable for headless work: bots playing online games
// against a room server (sim), the room server itself (server), the scene checker
// (validate) and level pictures seen from above (map).
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "apps/egress-server/ServerMain.h"
#include "apps/egress-validate/ValidateMain.h"
#include "apps/egress/LevelMap.h"
#include "bots/Simulation.h"
#include "platform/engine/App.h"

namespace {

using namespace egress;

// "host:port" with a port in 1..65535.
std::string CheckServerAddress(const std::string& address) {
  size_t colon = address.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == address.size())
    return "the server address must be HOST:PORT, not \"" + address + "\"";
  const std::string port = address.substr(colon + 1);
  if (port.find_first_not_of("0123456789") != std::string::npos || port.size() > 5 ||
      std::stoi(port) < 1 || std::stoi(port) > 65535)
    return "the port of \"" + address + "\" must be a number 1..65535";
  return {};
}

// A scene named by its file: its folder holds the levels, its file name without ".json"
// is the scene's name.
void SceneOrFile(std::string& scene, std::filesystem::path& levels) {
  std::filesystem::path file(scene);
  if (file.extension() != ".json" || !std::filesystem::is_regular_file(file)) return;
  if (levels.empty()) levels = std::filesystem::absolute(file).parent_path();
  scene = file.stem().string();
}

// Hands the words after a subcommand to a program of its own, named "egress WORD".
int PassOn(const std::string& name, const std::vector<std::string>& rest,
           int (*program)(int, char**)) {
  std::vector<std::string> words{"egress " + name};
  words.insert(words.end(), rest.begin(), rest.end());
  std::vector<char*> argv;
  for (std::string& w : words)
    argv.push_back(w.data());
  argv.push_back(nullptr);
  return program(static_cast<int>(words.size()), argv.data());
}

struct MapArgs {
  std::string scene;
  std::filesystem::path out;
  std::filesystem::path levels;
  float scale = 10;
};

int RunMap(MapArgs a) {
  SceneOrFile(a.scene, a.levels);
  AppOptions options;
  options.name = "map";
  options.levelsDirectory = a.levels;
  options.dataDirectory = std::filesystem::temp_directory_path() / "egress-map";
  App app(options);
  app.log().SetEnabled(false);
  levelmap::MapOptions mapOptions;
  mapOptions.pixelsPerMetre = a.scale;
  levelmap::MapResult r = levelmap::DrawLevelMap(app, a.scene, a.out, mapOptions);
  if (!r.error.empty()) {
    std::cerr << "egress map: " << r.error << "\n";
    return 1;
  }
  std::printf(
      "%s: %.0f m x %.0f m, loaded with its nav mesh (%d polygons) in %.1f ms; wrote "
      "%dx%d pixels to %s\n",
      a.scene.c_str(), r.extentX, r.extentZ, r.navPolygons, r.loadMilliseconds, r.width, r.height,
      a.out.string().c_str());
  return 0;
}

void AddSim(CLI::App& cli, bots::SimOptions& o) {
  CLI::App* sim = cli.add_subcommand(
      "sim",
      "Bot players go online through the start menu, meet in one room, wait out the "
      "countdown and walk the level. Without --server the room server runs inside the "
      "process on a simulated network and a virtual clock.");
  sim->add_option("--players", o.players, "bot devices")->check(CLI::Range(1, 32));
  sim->add_option("--level", o.level, "the level number the bots choose (any past 8 plays Level0)")
      ->check(CLI::Range(0, 1000));
  sim->add_option("--seconds", o.seconds, "game seconds to run")->check(CLI::Range(0.1, 86400.0));
  auto* server = sim->add_option("--server", o.server, "HOST:PORT of a running egress server")
                     ->check([](const std::string& a) { return CheckServerAddress(a); });
  sim->add_option("--speed", o.speed,
                  "game seconds per real second with the in-process server; 0: as fast as "
                  "it goes")
      ->check(CLI::Range(0.0, 1e6))
      ->excludes(server);
  sim->add_option("--countdown", o.countDownSeconds,
                  "the bots' countdown in seconds (their CountDownTime tunable)")
      ->check(CLI::Range(0, 3600));
  sim->add_option("--levels", o.levelsDirectory, "folder of the scene files")
      ->check(CLI::ExistingDirectory);
  sim->add_flag("-q,--quiet", o.quiet, "no status lines, the summary only");
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"egress: bots, the room server, the scene checker and level maps"};
  cli.require_subcommand(1);
  bots::SimOptions sim;
  AddSim(cli, sim);

  CLI::App* server =
      cli.add_subcommand("server", "The room server (egress-server's flags; --help lists them)");
  CLI::App* validate =
      cli.add_subcommand("validate", "Checks scene and template files (egress-validate's flags)");
  for (CLI::App* passed : {server, validate}) {
    passed->prefix_command();
    passed->set_help_flag();  // their own --help
    passed->allow_extras();
  }

  MapArgs map;
  CLI::App* mapCommand = cli.add_subcommand("map", "Draws a level seen from above as a PNG");
  mapCommand->add_option("scene", map.scene, "scene name, or a scene file")->required();
  mapCommand->add_option("--out", map.out, "the PNG to write")->required();
  mapCommand->add_option("--levels", map.levels, "folder of the scene files")
      ->check(CLI::ExistingDirectory);
  mapCommand->add_option("--scale", map.scale, "pixels per metre")->check(CLI::Range(1.0, 100.0));

  const std::vector<std::string> commands{"sim", "server", "validate", "map"};
  if (argc > 1 && argv[1][0] != '-' &&
      std::find(commands.begin(), commands.end(), argv[1]) == commands.end()) {
    std::cerr << "egress: unknown command \"" << argv[1]
              << "\"; the commands are sim, server, validate and map (--help)\n";
    return 2;
  }
  CLI11_PARSE(cli, argc, argv);

  if (server->parsed()) return PassOn("server", server->remaining(), server::ServerMain);
  if (validate->parsed()) return PassOn("validate", validate->remaining(), ValidateMain);
  if (mapCommand->parsed()) return RunMap(map);
  bots::SimResult result = bots::RunSimulation(sim, std::cout);
  if (!result.error.empty()) {
    std::cerr << "egress sim: " << result.error << "\n";
    return 1;
  }
  return result.ok() ? 0 : 1;
}
