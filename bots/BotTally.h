#pragma once

#include <map>
#include <string>
#include <vector>

namespace egress::bots {

// One thing that happened between a bot and a monster, at game seconds of its device.
struct DangerMoment {
  double at = 0;
  std::string level;  // the scene it happened in
  std::string what;   // "saw Bacteria 12 m away", "ran", "hid", "threw a stone", ...
};

// What a bot did in the level and what befell it, as its own device showed it.
struct BotTally {
  int taps = 0;                        // taps on the screen
  int doorsOpened = 0;                 // closed doors it tapped that then opened
  std::vector<std::string> doorNames;  // each of them by its mark ("Door_Iron")
  int drawersOpened = 0;
  std::map<std::string, int> itemsTaken;  // by item kind ("IronKey", "Coin", ...)
  // Machines whose look changed at its tap, by kind ("Button", "FuseBox", ...)
  std::map<std::string, int> machinesWorked;
  int hides = 0;              // times its avatar went into hiding
  int othersSeenHiding = 0;   // times another player's avatar vanished from its view
  int othersSeenCaught = 0;   // times another player's avatar was caught, as this device showed it
  int timesCaught = 0;        // times it was caught (a hit that landed: out until respawned)
  int trapHits = 0;           // bites of a trap that pinned it
  int deaths = 0;             // its avatar's death notifications
  int respawns = 0;           // its avatar's respawn notifications
  int monstersSeen = 0;       // monsters that came into its view, each once
  int chases = 0;             // times a monster in view ran at it
  int flights = 0;            // times it ran from a monster
  int hidesFromMonsters = 0;  // of them, into a hiding spot
  int stonesThrown = 0;
  int stoneHits = 0;   // its stones that flew into a monster that was up, and stunned it
  int shotsFired = 0;  // presses of the fire button after which a round was spent
  int sprints = 0;     // times it pressed the sprint key, chased
  std::vector<DangerMoment> dangers;  // the first ones, in order
  int lockedDoorTaps = 0;             // taps on a door that stayed shut
  // Lines its screen showed after its taps and in the notification line, each once, in
  // order: help texts ("No one has picked up the Gate Key yet") and announcements.
  std::vector<std::string> seen;
};

// The level as a bot's device shows it at one moment: the doors standing open and the
// items lying about, by kind.
struct LevelView {
  bool taken = false;  // a snapshot was made
  double at = 0;       // game seconds
  std::string level;   // the scene shown
  int openDoors = 0;
  int closedDoors = 0;
  std::map<std::string, int> items;
  int monsters = 0;       // roaming the level
  int barriersBurst = 0;  // barriers a monster burst on this device
};

}  // namespace egress::bots
