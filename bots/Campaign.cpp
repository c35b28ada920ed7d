/*
 * Turns a look at each device every frame into one row per level played. A new scene handle closes
 * the bot's old row and moves its seat to the next one, so rows are numbered by how many levels a
 * device has entered, not by scene name. A seat keeps the bot's tally from its entry, and the
 * difference goes into the row when the bot leaves. Rows() closes the rows of bots still in a
 * level in the same way, but on a copy.
 */
#include "bots/Campaign.h"

#include <algorithm>

#include "bots/BotBrain.h"
#include "bots/BotLevelTasks.h"
#include "core/LevelTable.h"
#include "platform/engine/App.h"

namespace egress::bots {

namespace {

// What a bot's tally gained since `before`, added into the row.
void AddGains(LevelPlayed& row, const BotTally& now, const BotTally& before) {
  row.deaths += now.deaths - before.deaths;
  row.timesCaught += now.timesCaught - before.timesCaught;
  auto add = [](std::map<std::string, int>& into, const std::map<std::string, int>& after,
                const std::map<std::string, int>& earlier) {
    // A kind absent earlier counts from 0: {key 1} before and {coin 1, key 3} now add coin 1 and
    // key 2. Kinds without a gain make no entry.
    for (const auto& [kind, count] : after) {
      auto was = earlier.find(kind);
      int gained = count - (was == earlier.end() ? 0 : was->second);
      if (gained > 0) into[kind] += gained;
    }
  };
  add(row.items, now.itemsTaken, before.itemsTaken);
  add(row.machines, now.machinesWorked, before.machinesWorked);
}

std::string AtEnd(const BotBrain& brain) {
  // Null tasks fall back to the phase's name; a bot that gave up shows its problem even if it
  // still has tasks.
  const BotLevelTasks* tasks = brain.levelTasks();
  std::string what = brain.phase() == BotPhase::Failed ? "gave up: " + brain.problem()
                     : tasks                           ? tasks->Status()
                                                       : std::string(BotPhaseName(brain.phase()));
  return brain.name() + ": " + what;
}

}  // namespace

double LevelPlayed::SecondsToFinish() const {
  if (!finished) return -1;
  // Without a placement the time runs from the load: loaded at 12, ended at 60 gives 48.
  return endedAt - (startedAt >= 0 ? startedAt : loadedAt);
}

CampaignWatch::CampaignWatch(int levelsToPlay, size_t bots)
    : levelsToPlay_(levelsToPlay), seats_(bots) {}

void CampaignWatch::Look(double now, size_t bot, App& device, const BotBrain& brain) {
  Seat& seat = seats_[bot];
  const int handle = device.scenes().GetActiveScene().handle;
  if (handle != seat.handle) {
    seat.handle = handle;
    Enter(now, bot, device, brain);
  }
  // The row equals rows_.size() once the device has gone past the campaign's end, where Enter
  // makes no row.
  if (seat.row < 0 || seat.row >= static_cast<int>(rows_.size())) return;
  LevelPlayed& row = rows_[seat.row];
  // Placed in this level: the brain plays the scene the device shows.
  if (row.startedAt < 0 && brain.phase() == BotPhase::Playing && brain.sceneHandle() == handle)
    row.startedAt = now;
  // Comparing with the seat's own last code writes the row only on a change; otherwise a bot with
  // an older code would overwrite a newer one from another bot every frame.
  if (const BotLevelTasks* tasks = brain.levelTasks();
      tasks && brain.sceneHandle() == handle && tasks->codeTyped() != seat.code) {
    seat.code = tasks->codeTyped();
    row.codeTyped = seat.code;
    row.codeTypedBy = brain.name();
  }
}

// The device shows another scene: the next level of the campaign, or the start menu.
void CampaignWatch::Enter(double now, size_t bot, App& device, const BotBrain& brain) {
  Seat& seat = seats_[bot];
  const std::string scene = device.scenes().GetActiveScene().name;
  const core::LevelRow* level = core::LevelTable::Of(device).Find(scene);
  if (!level || level->isMenu) {
    if (seat.row >= 0 && seat.row < static_cast<int>(rows_.size()) && !rows_[seat.row].finished)
      rows_[seat.row].whyNot = brain.name() + " is back in the start menu (" + scene + ")";
    // Must run before the row is reset, since Leave finds the row through the seat.
    Leave(now, bot, brain, false, scene);
    seat.row = -1;
    return;
  }
  // A seat outside a level has row -1, which wraps round to 0 here: the first row.
  const size_t next = static_cast<size_t>(seat.row) + 1;
  // Played as many as asked, or (when not asked) back at the level it began with.
  const bool enough = levelsToPlay_ > 0
                          ? next >= static_cast<size_t>(levelsToPlay_)
                          : next == rows_.size() && !rows_.empty() && scene == rows_.front().scene;
  if (enough && lapDoneAt_ < 0) lapDoneAt_ = now;
  Leave(now, bot, brain, true, scene);
  seat.row = static_cast<int>(next);
  seat.code.clear();
  // The seat stays at rows_.size(), which Done() reads as having followed.
  if (lapDoneAt_ >= 0 && next >= rows_.size()) return;  // past the campaign's end
  if (next == rows_.size()) {
    rows_.emplace_back();
    rows_.back().scene = scene;
    rows_.back().loadedAt = now;
  }
  ++rows_[next].devices;
  seat.atEntry = brain.tally();
}

void CampaignWatch::Leave(double now, size_t bot, const BotBrain& brain, bool wentOn,
                          const std::string& nextScene) {
  Seat& seat = seats_[bot];
  if (seat.row < 0 || seat.row >= static_cast<int>(rows_.size())) return;
  LevelPlayed& row = rows_[seat.row];
  AddGains(row, brain.tally(), seat.atEntry);
  row.botsAtEnd.push_back(AtEnd(brain));
  if (!wentOn) return;
  ++row.devicesWentOn;
  // The first device to go on fixes the end time and next scene; later ones only raise the count.
  if (row.finished) return;
  row.finished = true;
  row.endedAt = now;
  row.next = nextScene;
}

bool CampaignWatch::Done(double now) const {
  if (lapDoneAt_ < 0) return false;
  // Seats still at -1, in the menu or not yet started, hold this false until FollowSeconds have
  // passed.
  const bool allFollowed = std::all_of(seats_.begin(), seats_.end(), [this](const Seat& s) {
    return s.row >= static_cast<int>(rows_.size());
  });
  return allFollowed || now - lapDoneAt_ >= FollowSeconds;
}

std::vector<LevelPlayed> CampaignWatch::Rows(const std::vector<const BotBrain*>& brains,
                                             const std::string& whyStopped) const {
  std::vector<LevelPlayed> rows = rows_;
  std::vector<std::string> at;
  for (size_t i = 0; i < brains.size() && i < seats_.size(); ++i) {
    const Seat& seat = seats_[i];
    if (seat.row < 0 || seat.row >= static_cast<int>(rows.size())) continue;
    LevelPlayed& row = rows[seat.row];
    AddGains(row, brains[i]->tally(), seat.atEntry);
    row.botsAtEnd.push_back(AtEnd(*brains[i]));
    // Bots stuck in unfinished rows are named in the reason of each row that has none yet.
    if (!row.finished) at.push_back(row.botsAtEnd.back());
  }
  for (LevelPlayed& row : rows) {
    if (row.finished || !row.whyNot.empty()) continue;
    row.whyNot = whyStopped;
    for (const std::string& bot : at)
      row.whyNot += "; " + bot;
  }
  return rows;
}

}  // namespace egress::bots
