#pragma once

// What the window tests share: whether there is a display to draw on, and a quick bot run
// to watch.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bots/Simulation.h"
#include "platform/engine/App.h"

namespace egress::client::testing {

inline constexpr const char* NoDisplay = "no display: run the tests under xvfb-run";

inline bool HasDisplay() {
  const char* display = std::getenv("DISPLAY");
  return display && *display;
}

// Bots of one private room, as fast as they go, quiet, on the shipped levels.
inline bots::SimOptions WatchedRun(int players, const std::string& room, double seconds,
                                   const std::filesystem::path& data) {
  bots::SimOptions o;
  o.players = players;
  o.privateRoom = room;
  o.seconds = seconds;
  o.countDownSeconds = 2;
  o.speed = 0;
  o.quiet = true;
  o.levelsDirectory = App::DefaultLevelsDirectory();
  o.dataDirectory = data;
  return o;
}

}  // namespace egress::client::testing
