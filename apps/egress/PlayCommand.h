#pragma once

#include <string>

#include "client/PlaySession.h"

namespace CLI {
class App;
}

namespace egress::commands {

struct PlayArgs {
  client::PlayOptions options;
  std::string level;   // a level number or a scene name; empty: the start menu
  std::string window;  // "WxH"
};

// "egress play": the game in a window.
CLI::App* AddPlayCommand(CLI::App& cli, PlayArgs& args);
// Runs it; the exit status: 0, or 1 when the window cannot open, the level does not load
// or the script stops short (with the reason on standard error).
int RunPlay(PlayArgs& args);

}  // namespace egress::commands
