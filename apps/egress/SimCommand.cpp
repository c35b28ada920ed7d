/*
 * Registers "egress sim", completes its options and runs the bots' simulation, then turns the
 * result into a report file and an exit status. AddSimCommand binds the options to a SimArgs that
 * must outlive parsing, since CLI11 writes into it and the final callback reads it. RunSim then
 * resolves the level, works out a campaign's time, opens the watch window if asked and calls
 * RunSimulation. A signal reaches the run through one flag, which the simulation polls by way of
 * options.interrupted.
 */
#include "apps/egress/SimCommand.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <iostream>

#include "apps/cli/CommandLine.h"
#include "apps/egress/LevelChoice.h"
#include "apps/egress/SimReport.h"
#include "client/BotWatch.h"
#include "core/LevelTable.h"
#include "platform/engine/App.h"

namespace egress::commands {

namespace {

// The status a shell reports for a process ended by SIGINT: 128 + 2.
constexpr int ExitInterrupted = 130;

std::string Seconds(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g s", value);
  return text;
}

// Shared by the signal handler and the run. A handler can cut in between any two instructions, so
// it does no more than store to a volatile sig_atomic_t; printing or locking there would not be
// signal-safe.
volatile std::sig_atomic_t stopRequested = 0;
void OnStop(int) {
  stopRequested = 1;
}

// What the menu's room-name field takes: 1 to 20 characters, not all blank.
std::string CheckRoomName(const std::string& name) {
  // An empty name is refused here too, as nothing in it can be found that is not blank.
  if (name.find_first_not_of(" \t") == std::string::npos)
    return "the private room needs a name that is not blank";
  if (name.size() > 20)
    return "the room name \"" + name + "\" is longer than the menu's 20 characters";
  return {};
}

std::string CheckReportFile(const std::string& file) {
  std::filesystem::path folder = std::filesystem::absolute(file).parent_path();
  if (std::filesystem::is_directory(folder)) return {};
  return "the folder of the report, " + folder.string() + ", does not exist";
}

// The levels a campaign from a level number plays: as many as asked, or one lap of the
// levels' order back to where it began.
int LevelsOfCampaign(const core::LevelTable& table, int number, int levelsToPlay) {
  if (levelsToPlay > 0) return levelsToPlay;
  const std::string start = table.SceneForLevel(number);
  int levels = 0;
  // Follows `next` from the start scene and counts each level before stepping on. For A -> B -> C
  // -> A the count is 1, 2, 3, then the step back to A ends the loop with 3. A missing row or a
  // menu also ends it. The limit of 64 stops a chain that circles without meeting its start, such
  // as A -> B -> C -> B.
  for (const core::LevelRow* row = table.Find(start); row && levels < 64;) {
    ++levels;
    row = table.Find(row->next);
    if (!row || row->isMenu || row->scene == start) break;
  }
  // A start scene without a row leaves the count at 0; one level is the least, so that the time
  // computed from it is not zero.
  return std::max(levels, 1);
}

int ListLevels(const core::LevelTable& table) {
  // Problems go to standard error, which leaves standard output to the list alone. They are
  // printed before ok() is asked, so the reasons are out when the status is 1.
  for (const std::string& problem : table.problems())
    std::fprintf(stderr, "egress sim: %s\n", problem.c_str());
  if (!table.ok()) return 1;
  std::printf("number  scene the bots play\n");
  for (const core::LevelNumber& n : table.levelNumbers())
    std::printf("%6d  %s\n", n.number, Plays(table, n).c_str());
  return 0;
}

}  // namespace

CLI::App* AddSimCommand(CLI::App& cli, SimArgs& a) {
  bots::SimOptions& o = a.options;
  CLI::App* sim = cli.add_subcommand(
      "sim",
      "Bot players start as fresh installs: each fetches its remote configuration in the "
      "start menu, goes online through the menu, they meet in one room, wait out the "
      "countdown and walk the level. Without --server the room server and the remote "
      "configuration's server run inside the process, the room server on a simulated "
      "network and a virtual clock. Exit status 0 when every bot reached the level online "
      "in one room (with --campaign: and every level played was finished), 1 when not, 2 for a bad "
      "command line, 130 after Ctrl-C.");
  sim->add_option("--players", o.players, "bot devices")->check(CLI::Range(1, 32));
  sim->add_option("--level", a.level,
                  "the level the bots choose in the menu, by number or scene name "
                  "(--level CaveSystem): " +
                      LevelList(DefaultTable()) + "; default 9")
      ->check(CheckLevel);
  sim->add_flag("--list-levels", a.listLevels, "lists the level numbers and their scenes");
  // The help text can show the default because o.seconds has not been parsed yet. The option is
  // kept for the callback below, which asks whether it was given.
  auto* seconds =
      sim->add_option("--seconds", o.seconds,
                      "game seconds to run (default " + Seconds(o.seconds) +
                          ": the countdown, a late bot's arrival and time to play after it; "
                          "with --campaign " +
                          Seconds(CampaignSecondsPerLevel) + " per level to play)")
          ->check(CLI::Range(0.1, 864000.0));
  auto* campaign = sim->add_flag(
      "--campaign", o.campaign,
      "the bots do what each level asks (items, machines, the code on the keypad, the exit) "
      "and play on into each next level until the campaign is back at the level it began "
      "with; the report gains a row per level played");
  sim->add_option("--levels-to-play", o.levelsToPlay,
                  "with --campaign: ends the campaign once this many levels are played")
      ->check(CLI::Range(1, 1000))
      ->needs(campaign);
  auto* server = sim->add_option("--server", o.server, "HOST:PORT of a running egress server")
                     ->check(CheckServerAddress);
  sim->add_option("--speed", o.speed,
                  "game seconds per real second with the in-process server; 0: as fast as "
                  "it goes")
      ->check(CLI::Range(0.0, 1e6))
      ->excludes(server);
  auto* configFile =
      sim->add_option("--config-file", o.configFile,
                      "the remote configuration document the in-process server serves "
                      "(default: one that grants online access and turns the countdown on)")
          ->check(CLI::ExistingFile)
          ->excludes(server);
  sim->add_option("--countdown", o.countDownSeconds,
                  "the countdown in seconds (CountDownTime) of the remote configuration the "
                  "in-process server serves; the bots ask for a room " +
                      Seconds(bots::BotStagger) +
                      " apart, so one shorter than that times the players leaves the last "
                      "ones to a room of their own")
      ->check(CLI::Range(0, 3600))
      ->excludes(server)
      ->excludes(configFile);
  sim->add_option("--config-url", o.configUrl,
                  "with --server: where the bots fetch their remote configuration (default "
                  "$EGRESS_CONFIG_URL, else port 5056 of the server's host)")
      ->needs(server);
  sim->add_option("--seed", o.seed, "seeds the bots' devices and the in-process server");
  sim->add_option("--levels", o.levelsDirectory, "folder of the scene files")
      ->check(CLI::ExistingDirectory);
  sim->add_option(
         "--report", a.report,
         "writes the summary as JSON to this file (per bot: online, room, level "
         "reached, goals reached, metres walked, doors opened, items taken by kind, "
         "hides, times caught, trap bites, deaths, respawns, monsters seen, chases, flights "
         "and hides from them, sprints, stones thrown and hits, shots fired, what its screen "
         "showed, errors)")
      ->check(CheckReportFile);
  auto* privateRoom =
      sim->add_option("--private", o.privateRoom,
                      "the bots meet in the private room of this name (the first creates it "
                      "through the menu, the others join it by name) instead of a random room")
          ->check(CheckRoomName);
  auto* late = sim->add_option("--late", o.late,
                               "the last K bots join late: K x " + Seconds(bots::LateStep) +
                                   " after the others' game began (needs --private: a random "
                                   "room closes when its game starts)")
                   ->check(CLI::Range(1, 31))
                   ->needs(privateRoom);
  sim->add_option("--hide-after", o.hideAfter,
                  "seconds in the level after which the second bot (or the only one) is told to "
                  "hide; 0: nobody is (default " +
                      Seconds(o.hideAfter) + ")")
      ->check(CLI::Range(0.0, 86400.0));
  // A plain bool flag would store true when given; the lambda turns the meaning round, so giving
  // the flag clears o.enemies.
  sim->add_flag(
      "--no-enemies", [&o](int64_t) { o.enemies = false; },
      "no monster comes: the levels' monster spawners are switched off on every "
      "device (the walking-only game, for speed runs)");
  sim->add_flag("-q,--quiet", o.quiet, "no status lines, the summary only");
  sim->add_flag("--watch", a.watch,
                "a window shows what the first bot's device shows while they play (Tab: the "
                "next bot; closing the window ends the run, with the summary)");
  // Runs once the subcommand's options are all read, so --late and --players can be compared in
  // whichever order they were typed: --late 2 with --players 3 passes, --late 3 with --players 3
  // does not. The count tells a typed --seconds from the default even when both have the same
  // value.
  sim->callback([&a, &o, late, seconds] {
    a.secondsGiven = seconds->count() > 0;
    if (late->count() > 0 && o.late >= o.players)
      throw CLI::ValidationError(
          "--late", "--late " + std::to_string(o.late) + " leaves no bot on time of --players " +
                        std::to_string(o.players) + " (it must be below --players)");
  });
  return sim;
}

int RunSim(SimArgs& a) {
  if (a.listLevels) return ListLevels(TableOf(a.options.levelsDirectory));
  // The level is looked up only now because its table depends on --levels, which may follow
  // --level on the command line.
  if (!a.level.empty()) a.options.level = LevelNumber(TableOf(a.options.levelsDirectory), a.level);
  // Needs the level number settled above, where the lap begins. With --levels-to-play 3 the run
  // gets 3 x 420 = 1260 game seconds; a typed --seconds is left alone.
  if (a.options.campaign && !a.secondsGiven)
    a.options.seconds =
        CampaignSecondsPerLevel * LevelsOfCampaign(TableOf(a.options.levelsDirectory),
                                                   a.options.level, a.options.levelsToPlay);
  stopRequested = 0;
  a.options.interrupted = [] { return stopRequested != 0; };
  // Declared outside the `if` because the callback holds a reference to it: the window has to last
  // until RunSimulation returns.
  std::unique_ptr<client::BotWatch> watch;
  if (a.watch) {
    std::string error;
    client::WindowOptions window;
    window.title = "egress sim";
    watch = client::BotWatch::Open(window, error);
    if (!watch) {
      std::cerr << "egress sim: cannot watch the bots: " << error << "\n";
      return 1;
    }
    a.options.watch = [&watch](const std::vector<App*>& devices) { return watch->Show(devices); };
  }
  // The handlers are in place only around the simulation. Before and after it, Ctrl-C acts as it
  // did for the caller, so a second one can still end a slow report.
  auto previousInt = std::signal(SIGINT, OnStop);
  auto previousTerm = std::signal(SIGTERM, OnStop);
  bots::SimResult result = bots::RunSimulation(a.options, std::cout);
  std::signal(SIGINT, previousInt);
  std::signal(SIGTERM, previousTerm);
  // Written before the result is judged, so a failed or interrupted run leaves its report as well.
  if (!a.report.empty()) {
    std::string error;
    if (!WriteReport(a.report, result, error)) {
      std::cerr << "egress sim: " << error << "\n";
      return 1;
    }
  }
  // The order ranks the outcomes: an error gives 1 even if the run was also interrupted, and an
  // interruption gives 130 whatever ok() says.
  if (!result.error.empty()) {
    std::cerr << "egress sim: " << result.error << "\n";
    return 1;
  }
  if (result.interrupted) return ExitInterrupted;
  return result.ok() ? 0 : 1;
}

}  // namespace egress::commands
