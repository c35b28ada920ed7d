#pragma once

#include <map>
#include <string>
#include <vector>

#include "bots/BotTally.h"

namespace egress {
class App;
}

namespace egress::bots {

class BotBrain;

// One level of a campaign as the bots' devices played it.
struct LevelPlayed {
  std::string scene;
  double loadedAt = -1;   // game seconds of the run when the first device showed it
  double startedAt = -1;  // when the first bot was placed in it, out of the waiting area
  double endedAt = -1;    // when the first device went on to the next level
  bool finished = false;
  std::string next;       // the scene loaded after it
  int devices = 0;        // devices that showed it
  int devicesWentOn = 0;  // of those, the ones that loaded the next level
  std::string whyNot;     // for a level not finished
  int deaths = 0;         // of the bots in it
  int timesCaught = 0;
  std::map<std::string, int> items;     // taken by the bots, by kind
  std::map<std::string, int> machines;  // worked by the bots, by kind
  std::string codeTypedBy, codeTyped;   // the last bot that typed a code on its keypad
  std::vector<std::string> botsAtEnd;   // per bot: what it was at when the level ended
  // Seconds from the bots' placement to the level's end; -1 when not finished.
  double SecondsToFinish() const;
};

// Follows the bots' devices from level to level: a row per level played, what the bots
// did in it and how it ended. Done() once the campaign has come back to the level it
// began at (or has played as many levels as asked), and every device has followed.
class CampaignWatch {
 public:
  // levelsToPlay 0: until the campaign returns to where it began; else that many levels,
  // round the campaign as often as it takes.
  CampaignWatch(int levelsToPlay, size_t bots);

  // Once a frame with every bot's device and brain, in the order of the run.
  void Look(double now, size_t bot, App& device, const BotBrain& brain);
  bool Done(double now) const;
  // The rows, the last one closed with why it was not finished.
  std::vector<LevelPlayed> Rows(const std::vector<const BotBrain*>& brains,
                                const std::string& whyStopped) const;

  // Seconds the devices get to follow the first one into the next level.
  static constexpr double FollowSeconds = 10;

 private:
  struct Seat {
    int handle = 0;    // the scene its device shows
    int row = -1;      // the row of that scene; -1 outside a level
    BotTally atEntry;  // its tally when it entered the row's level
    std::string code;  // the code its bot typed last there
  };
  void Enter(double now, size_t bot, App& device, const BotBrain& brain);
  void Leave(double now, size_t bot, const BotBrain& brain, bool wentOn,
             const std::string& nextScene);

  int levelsToPlay_;
  std::vector<Seat> seats_;
  std::vector<LevelPlayed> rows_;
  double lapDoneAt_ = -1;  // the campaign came back to its start, or played enough
};

}  // namespace egress::bots
