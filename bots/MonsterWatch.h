#pragma once

#include <string>
#include <vector>

namespace egress {
class App;
}  // namespace egress

namespace egress::bots {

// One monster of the room as the master's device showed it, from its appearance to its
// removal. Seconds are of the run; metres to the nearest player.
struct MonsterSeen {
  std::string kind;  // the template's name ("Bacteria")
  std::string level;
  double appearedAt = 0;
  float nearestAtAppearance = 0;
  bool seenAtAppearance = false;  // a player's eyes had a clear line to it
  int chases = 0;
  int stuns = 0;          // hurt by a stone (or down for any other cause)
  double removedAt = -1;  // -1: still there at the end, or its level was left
  float nearestAtRemoval = 0;
  bool seenAtRemoval = false;
};

// Watches the monsters of the room on whichever device is master at each look (five looks
// a second): when each appeared, how near a player was and whether one could see it, its
// chases and stuns, and when it went while the level stayed loaded (one the level took
// with it is not removed).
class MonsterWatch {
 public:
  static constexpr double LookEvery = 0.2;
  // Seconds a level takes at most to give way to the next once its objects start to go.
  static constexpr double UnloadSeconds = 1.5;

  // The devices in the run's order; `now` in seconds of the run.
  void Look(double now, const std::vector<App*>& devices);
  const std::vector<MonsterSeen>& monsters() const { return monsters_; }

 private:
  struct Live {
    int viewId;
    size_t index;  // into monsters_
    bool chasing;
    bool down;
    float nearest;
    bool seen;
  };
  // Gone from the master's level at a look; removed unless the level goes too within
  // UnloadSeconds.
  struct Gone {
    double at;
    Live last;
  };
  std::vector<Gone> gone_;
  double nextLook_ = 0;
  std::string level_;
  std::vector<Live> live_;
  std::vector<MonsterSeen> monsters_;
};

}  // namespace egress::bots
