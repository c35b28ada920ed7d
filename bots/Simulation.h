#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "bots/BotBrain.h"

namespace egress::bots {

struct SimOptions {
  int players = 4;
  int level = 9;        // the level number the bots' level button passes
  double seconds = 60;  // game time the simulation runs
  std::string server;   // "host:port" of a room server; empty: one inside the process
  double speed = 1;     // game seconds per real second; 0: as fast as it goes
  double frameRate = 60;
  // Empty: $EGRESS_LEVELS, else the source tree's levels/.
  std::filesystem::path levelsDirectory;
  // The bots' user data; empty: a folder of its own in the temporary folder, removed
  // afterwards.
  std::filesystem::path dataDirectory;
  // The bots' CountDownTime tunable, as their remote configuration would set it; below 0
  // keeps the built-in value.
  int countDownSeconds = -1;
  uint64_t seed = 1;
  bool quiet = false;  // no status lines, the summary only
};

struct BotReport {
  std::string name;
  BotPhase phase = BotPhase::Menu;
  bool reachedLevel = false;
  int positionsReached = 0;
  float metresWalked = 0;
  std::string room;
  std::string problem;
  bool hasAvatar = false;
  Vector3 position;  // of the bot's avatar, when it has one
};

struct SimResult {
  std::vector<BotReport> bots;
  double gameSeconds = 0;
  double realSeconds = 0;
  std::string error;  // the simulation could not run at all
  // Every bot reached the level.
  bool ok() const;
};

// Bot devices that go the way of an online game together: from the start menu through
// matchmaking into one room, the countdown in the waiting area, into the level and along
// its nav mesh. With no server address the room server runs inside the process on a
// simulated network and every clock is virtual, so the run may go faster than real time;
// against a server over UDP it runs in real time. Writes one status line per game second
// and a summary to `out`.
SimResult RunSimulation(const SimOptions& options, std::ostream& out);

}  // namespace egress::bots
