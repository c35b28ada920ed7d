#pragma once

#include <filesystem>
#include <string>

namespace CLI {
class App;
}

namespace egress::commands {

struct MapArgs {
  std::string scene;  // a scene name, or a scene file
  std::filesystem::path out;
  std::filesystem::path levels;
  float scale = 10;
};

// "egress map SCENE --out FILE.png": a level seen from above.
CLI::App* AddMapCommand(CLI::App& cli, MapArgs& args);
// Draws it; the exit status (a file that does not exist is a usage error).
int RunMap(const MapArgs& args);

}  // namespace egress::commands
