#pragma once

#include <filesystem>
#include <string>

#include "bots/Simulation.h"

namespace CLI {
class App;
}

namespace egress::commands {

struct SimArgs {
  bots::SimOptions options;
  std::string level;  // a level number or a scene name; empty: the bots' default
  bool listLevels = false;
  std::filesystem::path report;  // the summary as JSON; empty: none
  bool secondsGiven = false;     // --seconds on the command line
  bool watch = false;            // a window shows one bot's device while they play
};

// Game seconds a campaign run gets per level it plays, unless --seconds says otherwise.
inline constexpr double CampaignSecondsPerLevel = 420;

// "egress sim": bots play an online game.
CLI::App* AddSimCommand(CLI::App& cli, SimArgs& args);
// Runs it (or lists the levels); the exit status: 0 when every bot reached the level
// online in one room, 1 when not, 130 after Ctrl-C (with the summary).
int RunSim(SimArgs& args);

}  // namespace egress::commands
