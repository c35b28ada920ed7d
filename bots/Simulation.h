#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "bots/BotBrain.h"
#include "bots/Campaign.h"
#include "bots/MonsterWatch.h"

namespace egress::bots {

// Seconds between two bots' first menu actions: players do not press at the same instant,
// and two asking for a random room at once would each create one.
inline constexpr double BotStagger = 1.5;
// Seconds per late bot that the late ones wait after the others' game began.
inline constexpr double LateStep = 10;

struct SimOptions {
  int players = 4;
  int level = 9;         // the level number the bots' level button passes
  double seconds = 180;  // game time the simulation runs
  std::string server;    // "host:port" of a room server; empty: one inside the process
  double speed = 1;      // game seconds per real second; 0: as fast as it goes
  double frameRate = 60;
  // Empty: $EGRESS_LEVELS, else the source tree's levels/.
  std::filesystem::path levelsDirectory;
  // The bots' user data; empty: a folder of its own in the temporary folder, removed
  // afterwards.
  std::filesystem::path dataDirectory;
  // With the server inside the process the simulation serves the remote configuration
  // itself: this document, or (when empty) one that grants online access and switches
  // the countdown on, lasting countDownSeconds (below 0: the built-in length).
  std::filesystem::path configFile;
  int countDownSeconds = -1;
  // With an outside server: where the bots fetch the remote configuration; empty:
  // $EGRESS_CONFIG_URL, else port 5056 of the server's host (egress server --config-file).
  std::string configUrl;
  // Seeds the bots' devices and the server inside the process: one seed, one run.
  uint64_t seed = 1;
  // A private room of this name: the first bot creates it through the menu, the others
  // join it by name; empty: a random room.
  std::string privateRoom;
  // The last `late` bots join late: they start their devices late × LateStep seconds after
  // the others' game began (a private room stays open to them).
  int late = 0;
  // Seconds in the level after which one bot (the second, or the only one) is told to
  // hide; 0: nobody is.
  double hideAfter = 20;
  // False: the levels' monster spawners are switched off on every device as each level
  // loads, leaving the walking-only game (speed runs, walking tests).
  bool enemies = true;
  // Plays on from level to level as each one ends, until the campaign is back at the level
  // it began with, or levelsToPlay levels are played (when above 0); the run ends there.
  bool campaign = false;
  int levelsToPlay = 0;
  bool quiet = false;  // no status lines, the summary only
  // Asked once per frame; true ends the run early (Ctrl-C), with the summary.
  std::function<bool()> interrupted;
  // Shown each frame once the devices stepped, the bots' devices in their order (a window
  // that watches one); false ends the run early, with the summary.
  std::function<bool(const std::vector<App*>& devices)> watch;
};

struct BotReport {
  std::string name;
  BotPhase phase = BotPhase::Menu;
  bool online = false;  // in a room of the room server (not the device's offline room)
  std::string room;     // the room it is in; "" for none
  bool reachedLevel = false;
  std::string levelReached;  // the scene it was placed in
  int goalsReached = 0;
  float metresWalked = 0;
  std::string configuration;  // how its remote configuration went ("applied", ...)
  std::vector<std::string> errors;
  bool hasAvatar = false;
  Vector3 position;     // of the bot's avatar, when it has one
  bool late = false;    // it joined late
  double joinedAt = 0;  // game seconds of the run when its device started
  bool toldToHide = false;
  BotTally tally;
  LevelView arrival;  // the level a second after it was placed in it
  LevelView end;      // the level when the run ended
  // The level as this bot's device showed it when the first late bot took in its view on
  // arrival (for the bots already there).
  LevelView whenLateArrived;
  // The first level the bots reached as every device showed it at one moment: the last whole
  // second in which all of them (the late ones too) were in it.
  LevelView lastTogether;
};

// Where the real time of a run went, in seconds: the bots' thinking (looking at their
// devices, planning paths, aiming), the devices' frames (the game itself: scene loads,
// physics, the characters, the UI), the room server, waiting for the remote
// configuration's answers.
struct FrameCosts {
  double bots = 0;
  double devices = 0;
  double server = 0;
  double configuration = 0;
  int64_t frames = 0;  // of the run, each one frame of every device
};

struct SimResult {
  std::vector<BotReport> bots;
  int levelNumber = 0;
  std::string level;          // the scene of that number
  std::string server;         // "in-process" or host:port
  bool enemies = true;        // the monster spawners were left on
  std::string configAddress;  // where the bots fetched their remote configuration
  bool configServed = false;  // by the simulation itself
  double gameSeconds = 0;
  double realSeconds = 0;
  FrameCosts costs;
  bool interrupted = false;
  std::string error;  // the simulation could not run at all
  bool campaign = false;
  std::vector<LevelPlayed> levels;    // a campaign's levels, in the order played
  std::vector<MonsterSeen> monsters;  // the room's monsters, in the order they appeared
  // Why the run is not a success, one line each: a bot that never reached the level or
  // played offline, bots of one game in different rooms. Empty for a success.
  std::vector<std::string> Faults() const;
  bool ok() const { return Faults().empty(); }
  // The rooms of the room server the bots ended in, each once (offline rooms are the
  // devices' own).
  std::vector<std::string> Rooms() const;
};

// Bot devices that go the way of an online game together: from the start menu (with its
// remote configuration) through matchmaking into one room, the countdown in the waiting
// area, into the level and along its nav mesh. With no server address the room server
// and the remote configuration's server run inside the process, the room server on a
// simulated network, every clock virtual, so the run may go faster than real time;
// against a server over UDP it runs in real time. Writes one status line per game
// second, a line for every bot that gives up, and a summary to `out`. It ends early when
// every bot has given up or when asked to.
SimResult RunSimulation(const SimOptions& options, std::ostream& out);

}  // namespace egress::bots
