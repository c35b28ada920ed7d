/*
 * Turns the words of "egress play" into PlayOptions and runs a PlaySession with them, whose result
 * is the exit status. AddPlayCommand registers the options, and CLI11 calls the Check functions
 * while it parses: an empty string accepts the value, other text is the error shown. RunPlay
 * belongs after a successful parse and settles what depends on several options together. Both must
 * get the same PlayArgs, as the options write straight into it.
 */
#include "apps/egress/PlayCommand.h"

#include <CLI/CLI.hpp>
#include <iostream>

#include "apps/egress/LevelChoice.h"

namespace egress::commands {

namespace {

constexpr int SmallestWindow = 64, LargestWindow = 16384;

// "WxH" with both sides in SmallestWindow..LargestWindow pixels.
bool ParseWindow(const std::string& text, int& width, int& height) {
  const size_t x = text.find('x');
  // Eleven characters fit the longest size allowed, "16384x16384". The cap also keeps a side to
  // nine digits at most, as in "1x999999999", so std::stoi cannot overflow an int and throw.
  if (x == std::string::npos || x == 0 || x + 1 == text.size() || text.size() > 11) return false;
  const std::string w = text.substr(0, x), h = text.substr(x + 1);
  if (w.find_first_not_of("0123456789") != std::string::npos ||
      h.find_first_not_of("0123456789") != std::string::npos)
    return false;
  width = std::stoi(w);
  height = std::stoi(h);
  return width >= SmallestWindow && height >= SmallestWindow && width <= LargestWindow &&
         height <= LargestWindow;
}

// Goes through ParseWindow with throwaway variables, so that parsing accepts exactly the texts
// RunPlay can read later.
std::string CheckWindow(const std::string& text) {
  int w = 0, h = 0;
  if (ParseWindow(text, w, h)) return {};
  return "the window size must be WIDTHxHEIGHT with each side " + std::to_string(SmallestWindow) +
         ".." + std::to_string(LargestWindow) + " pixels (1280x720), not \"" + text + "\"";
}

std::string CheckPictureFile(const std::string& file) {
  // A bare "shot.png" has an empty parent path. Made absolute first, its parent is the current
  // directory, which can be tested.
  const std::filesystem::path folder = std::filesystem::absolute(file).parent_path();
  if (std::filesystem::is_directory(folder)) return {};
  return "the folder of the screenshot, " + folder.string() + ", does not exist";
}

std::string CheckName(const std::string& name) {
  if (!name.empty() && name.size() <= 24 && name.find_first_of("\n\r\t") == std::string::npos)
    return {};
  return "the name must be 1..24 characters on one line";
}

}  // namespace

CLI::App* AddPlayCommand(CLI::App& cli, PlayArgs& a) {
  client::PlayOptions& o = a.options;
  CLI::App* play = cli.add_subcommand(
      "play",
      "The game in a window, from the start menu: touch with the mouse (or fingers), or "
      "keyboard and mouse (WASD or the arrows to walk, the mouse to look once a click into "
      "the level has captured the pointer, left click or E to use what is in the middle, "
      "Shift to sprint, M T P L G X for the touch keys, Esc to pause). Exit status 0, 1 when "
      "the window cannot open, the level does not load or a script stops short, 2 for a "
      "bad command line.");
  auto* offline = play->add_flag("--offline", o.offline, "plays alone, with no room server");
  auto* server = play->add_option("--server", o.server, "HOST:PORT of a running egress server")
                     ->check(CheckServerAddress)
                     ->excludes(offline);
  play->add_option("--bots", o.bots,
                   "bots that join the player's room; without --server on a room server "
                   "inside the process")
      ->check(CLI::Range(1, 8))
      ->excludes(offline);
  // The help lists the default table's levels because it is built before --levels is read; RunPlay
  // looks the choice up in the table of the folder given.
  play->add_option("--level", a.level,
                   "starts this level at once instead of the menu, by number or scene name: " +
                       LevelList(DefaultTable()))
      ->check(CheckLevel);
  play->add_option("--name", o.name, "the player's name; starts at once (Level0 without --level)")
      ->check(CheckName);
  play->add_option("--window", a.window, "the window's size, WIDTHxHEIGHT (default 1280x720)")
      ->check(CheckWindow);
  play->add_flag("--fullscreen", o.fullscreen, "fills the screen");
  auto* screenshot =
      play->add_option("--screenshot", o.screenshot,
                       "writes a PNG once the level has played its first seconds, then exits; "
                       "with --script at each of its screenshot marks (OUT-MARK.png)")
          ->check(CheckPictureFile);
  play->add_option("--script", o.script,
                   "plays a script of clicks at UI element names, held keys, taps, waits and "
                   "screenshot marks (see client/README.md)")
      ->check(CLI::ExistingFile);
  play->add_option("--seconds", o.seconds, "ends the run after this many seconds")
      ->check(CLI::Range(0.1, 86400.0));
  play->add_flag("--stats", o.stats,
                 "a line of frame figures per second, and their means over the level at the end");
  play->add_option("--levels", o.levelsDirectory, "folder of the scene files")
      ->check(CLI::ExistingDirectory);
  play->add_option("--seed", o.seed, "seeds the bots and the room server inside the process");
  (void)server;
  (void)screenshot;
  return play;
}

int RunPlay(PlayArgs& a) {
  client::PlayOptions& o = a.options;
  // The result can go unread: CheckWindow has already refused whatever fails here. Without
  // --window, o.width and o.height keep their defaults.
  if (!a.window.empty()) ParseWindow(a.window, o.width, o.height);
  const core::LevelTable table = TableOf(o.levelsDirectory);
  // --level wins over --name, and --name alone means Level0. With neither, o.level stays as
  // PlayOptions set it. The screenshot test below reads o.level, so this comes first.
  if (!a.level.empty())
    o.level = LevelNumber(table, a.level);
  else if (!o.name.empty())
    o.level = table.LevelNumberOf("Level0");
  // This rule spans several options, so it is tested here rather than by a check on one of them,
  // and before a session is built.
  if (!o.screenshot.empty() && o.script.empty() && o.level < 0) {
    std::cerr << "egress play: --screenshot without --script needs --level (or --name): the "
                 "picture is taken in the level\n";
    return 2;
  }
  client::PlaySession session(o);
  return session.Run(std::cout, std::cerr);
}

}  // namespace egress::commands
