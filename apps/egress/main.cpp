// egress: the game's main executable: the game in a window (play), and for headless work
// bots playing online games against a room server (sim), the room server itself (server),
// the scene checker (validate) and level pictures seen from above (map).
#include <CLI/CLI.hpp>
#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "apps/cli/CommandLine.h"
#include "apps/egress-server/ServerMain.h"
#include "apps/egress-validate/ValidateMain.h"
#include "apps/egress/MapCommand.h"
#include "apps/egress/PlayCommand.h"
#include "apps/egress/SimCommand.h"
#include "platform/engine/Device.h"

namespace {

using namespace egress;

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

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{
      "egress: the game in a window, bots, the room server, the scene checker and level maps"};
  cli.require_subcommand(1);
  cli.set_version_flag("--version", "egress " + DeviceFacts{}.version);
  commands::SimArgs sim;
  commands::AddSimCommand(cli, sim);

  CLI::App* server =
      cli.add_subcommand("server", "The room server (egress-server's flags; --help lists them)");
  CLI::App* validate = cli.add_subcommand(
      "validate", "Checks scene, template, build list and material files (--help lists the flags)");
  for (CLI::App* passed : {server, validate}) {
    passed->prefix_command();
    passed->set_help_flag();  // their own --help
    passed->allow_extras();
  }
  commands::MapArgs map;
  CLI::App* mapCommand = commands::AddMapCommand(cli, map);
  commands::PlayArgs play;
  CLI::App* playCommand = commands::AddPlayCommand(cli, play);

  const std::vector<std::string> names{"sim", "server", "validate", "map", "play"};
  if (argc > 1 && argv[1][0] != '-' &&
      std::find(names.begin(), names.end(), argv[1]) == names.end()) {
    std::cerr << "egress: unknown command \"" << argv[1]
              << "\"; the commands are play, sim, server, validate and map (--help)\n";
    return cli::UsageError;
  }
  if (std::optional<int> status = cli::Parse(cli, argc, argv)) return *status;

  if (server->parsed()) return PassOn("server", server->remaining(), server::ServerMain);
  if (validate->parsed()) return PassOn("validate", validate->remaining(), validate::ValidateMain);
  if (mapCommand->parsed()) return commands::RunMap(map);
  if (playCommand->parsed()) return commands::RunPlay(play);
  return commands::RunSim(sim);
}
