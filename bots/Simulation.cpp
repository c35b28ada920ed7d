/*
 * Runs the bots' devices frame by frame against a room server and collects what happened in a
 * SimResult. RunSimulation sets up the servers and the punctual bots, then repeats one order:
 * start or instruct bots that are due, let all brains think, move the embedded server on, step all
 * devices, let the watchers look. Reports are taken after the loop while the devices still exist.
 * The bots vector only grows, with the late bots at its end, so an index means the same bot to the
 * schedule, the watchers and the campaign.
 */
#include "bots/Simulation.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <ostream>
#include <thread>

#include "bots/LocalServers.h"
#include "bots/SimSummary.h"
#include "core/GameManager.h"
#include "core/LevelTable.h"
#include "enemies/AiInstantiater.h"
#include "platform/engine/App.h"
#include "platform/remoteconfig/ConfigServer.h"
#include "platform/remoteconfig/RemoteConfig.h"
#include "platform/room/RoomService.h"
#include "platform/room/SimNetwork.h"
#include "platform/roomserver/RoomServer.h"
#include "world/QueueManager.h"

namespace egress::bots {

namespace {

// The port egress server serves its remote configuration on unless told otherwise.
constexpr int ServerConfigPort = 5056;
// The longest a frame waits for the remote configuration's server to answer (a fetch
// gives up after its own time-out, at most 10 s).
constexpr std::chrono::milliseconds ConfigAnswerWait{11000};

// One bot: its network end, its device and its brain, torn down in the reverse order.
struct Bot {
  // The brain works on the app, and the app holds a raw pointer to the transport. Members are
  // destroyed last to first, so this order must stay.
  std::unique_ptr<room::ClientTransport> transport;
  std::unique_ptr<App> app;
  std::unique_ptr<BotBrain> brain;
  bool late = false;
  double joinedAt = 0;
  bool toldToHide = false;
  // Both views carry the time of the device's own clock until Report() moves them to the run's.
  LevelView whenLateArrived;
  LevelView lastTogether;
};

// Needs o.watch to be set; false from it ends the run.
bool Watch(const SimOptions& o, const std::vector<Bot>& bots) {
  std::vector<App*> devices;
  for (const Bot& b : bots)
    devices.push_back(b.app.get());
  return o.watch(devices);
}

// The bots' user data: the folder asked for, or one of their own removed afterwards.
class DataFolder {
 public:
  explicit DataFolder(std::filesystem::path asked) : path_(std::move(asked)) {
    if (!path_.empty()) return;
    // The process id keeps simultaneous runs apart and the counter keeps apart several runs in one
    // process.
    path_ = std::filesystem::temp_directory_path() /
            ("egress-sim-" + std::to_string(::getpid()) + "-" + std::to_string(++made_));
    owned_ = true;
    std::error_code ignored;
    // Clears what an earlier process with the same id may have left behind.
    std::filesystem::remove_all(path_, ignored);
  }
  ~DataFolder() {
    std::error_code ignored;
    // A folder the caller asked for stays; only one made up here is deleted.
    if (owned_) std::filesystem::remove_all(path_, ignored);
  }
  // A copy would delete the folder while the other object still used it.
  DataFolder(const DataFolder&) = delete;
  DataFolder& operator=(const DataFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  bool owned_ = false;
  static inline int made_ = 0;
};

// Where bots playing against an outside server fetch their remote configuration.
std::string OutsideConfigAddress(const SimOptions& o) {
  // The option comes first, then a non-empty environment variable, then an address built from the
  // room server's.
  if (!o.configUrl.empty()) return o.configUrl;
  if (const char* env = std::getenv("EGRESS_CONFIG_URL"); env && *env) return env;
  // Cuts at the last colon: "host:7000" leaves "host". Without a colon rfind gives npos, and the
  // whole text is kept.
  const std::string host = o.server.substr(0, o.server.rfind(':'));
  return "http://" + host + ":" + std::to_string(ServerConfigPort) + "/config";
}

// The level's monster spawners switched off as each level loads on the device, before
// their first step: no monster comes.
void LeaveOutMonsters(App& app) {
  app.scenes().sceneLoaded.Subscribe([&app](Scene, LoadSceneMode) {
    for (enemies::AiInstantiater* spawner : app.FindObjectsOfType<enemies::AiInstantiater>(true))
      spawner->set_enabled(false);
  });
}

// A bot device as a fresh install: it knows the room server and where its remote
// configuration comes from, as a player's device does, and nothing else.
std::string AddBot(std::vector<Bot>& bots, const SimOptions& o, const std::filesystem::path& data,
                   EmbeddedServer* embedded, const std::string& configAddress, double now) {
  Bot bot;
  // With 4 players and 1 late, bots 1 to 3 are on time and the fourth is late.
  const int onTime = o.players - o.late;
  bot.late = static_cast<int>(bots.size()) >= onTime;
  bot.joinedAt = now;
  std::string name = "bot" + std::to_string(bots.size() + 1);
  std::string error;
  // Each device gets its own seed that repeats from run to run: seed 7 gives the third bot 7003.
  // Neighbouring run seeds share none up to 1000 bots.
  Device device = StartDevice({name, o.levelsDirectory, data / name,
                               o.seed * 1000 + bots.size() + 1, embedded, o.server, configAddress},
                              error);
  // Nothing has been added yet, so the vector holds only complete bots.
  if (!device.app) return error;
  bot.transport = std::move(device.transport);
  bot.app = std::move(device.app);
  App& app = *bot.app;
  App::Scope scope(app);
  if (!o.enemies) LeaveOutMonsters(app);
  BotSettings settings;
  settings.name = name;
  settings.level = o.level;
  // Late bots begin at once, since Schedule has already spaced them out; the third punctual bot
  // waits twice BotStagger.
  settings.startAfter = bot.late ? 0 : BotStagger * static_cast<double>(bots.size());
  settings.privateRoom = o.privateRoom;
  // Only the first bot creates the private room.
  settings.createsRoom = bots.empty();
  settings.spreadIndex = static_cast<int>(bots.size());
  settings.spreadCount = o.players;
  // The brain refers to the app object itself, which stays where it is when the Bot is moved into
  // the vector or the vector grows.
  bot.brain = std::make_unique<BotBrain>(app, settings);
  bots.push_back(std::move(bot));
  return {};
}

BotPhase LeastAdvanced(const std::vector<Bot>& bots) {
  BotPhase least = BotPhase::Playing;
  for (const Bot& b : bots)
    if (b.brain->phase() == BotPhase::Failed || b.brain->phase() < least) least = b.brain->phase();
  return least;
}

std::string Countdown(App& app) {
  // "-" stands for a scene without a queue manager. A started game is tested before the time, so
  // it never shows seconds.
  auto* queue = app.FindObjectOfType<world::QueueManager>();
  if (!queue) return "-";
  if (queue->hasGameStarted) return "started";
  if (!queue->IsTimeToStartKnown()) return "unknown";
  char text[32];
  std::snprintf(text, sizeof text, "%.0fs", queue->SecondsUntilItsTime());
  return text;
}

// Room, level and countdown are those of the first bot's device, so there must be at least one
// bot; the two counts cover all of them.
void Status(std::ostream& out, double now, std::vector<Bot>& bots) {
  App& first = *bots.front().app;
  const room::RoomInfo* roomInfo = room::RoomService::Of(first).CurrentRoom();
  int inLevel = 0, reached = 0;
  for (const Bot& b : bots) {
    inLevel += b.brain->reachedLevel() ? 1 : 0;
    reached += b.brain->positionsReached();
  }
  char line[256];
  // players=0 means that the first bot is in no room. A line too long for the buffer is cut.
  std::snprintf(line, sizeof line,
                "t=%5.0fs phase=%s players=%d level=%s countdown=%s inLevel=%d/%zu reached=%d", now,
                BotPhaseName(LeastAdvanced(bots)), roomInfo ? roomInfo->PlayerCount() : 0,
                first.scenes().GetActiveScene().name.c_str(), Countdown(first).c_str(), inLevel,
                bots.size(), reached);
  out << line << std::endl;
}

BotReport Report(const Bot& b) {
  App::Scope scope(*b.app);
  BotReport r;
  r.late = b.late;
  r.joinedAt = b.joinedAt;
  r.toldToHide = b.toldToHide;
  r.whenLateArrived = b.whenLateArrived;
  // A bot that joined at 30 s and took a view at 12 s of its own clock took it at 42 s of the run.
  // The views below are shifted in the same way.
  r.whenLateArrived.at += b.joinedAt;
  r.lastTogether = b.lastTogether;
  r.lastTogether.at += b.joinedAt;
  r.tally = b.brain->tally();
  r.arrival = b.brain->arrivalView();
  if (b.brain->reachedLevel()) r.end = b.brain->ViewNow();
  // A device's clock starts with it; the run's started with the first bot.
  r.arrival.at += b.joinedAt;
  r.end.at += b.joinedAt;
  r.name = b.brain->name();
  r.phase = b.brain->phase();
  r.reachedLevel = b.brain->reachedLevel();
  r.levelReached = b.brain->levelReached();
  r.goalsReached = b.brain->positionsReached();
  r.metresWalked = b.brain->metresWalked();
  r.configuration = b.brain->configuration();
  r.errors = b.brain->errors();
  r.hasAvatar = b.brain->AvatarPosition(r.position);
  room::RoomService& service = room::RoomService::Of(*b.app);
  // Without a room both fields keep their defaults; a room in offline mode is named but doesn't
  // count as online.
  if (const room::RoomInfo* info = service.CurrentRoom()) {
    r.room = info->name;
    r.online = !service.OfflineMode();
  }
  return r;
}

std::string At(double now) {
  char at[32];
  std::snprintf(at, sizeof at, "t=%5.0fs ", now);
  return at;
}

// When the late bots start their devices and when a bot is told to hide: the late ones
// late × LateStep seconds after the others' game began (the first of them was placed in
// the level), BotStagger apart; the hider (the second bot, or the only one) hideAfter seconds
// after it was placed in the level.
class Schedule {
 public:
  Schedule(const SimOptions& o, int onTime) : o_(o), onTime_(onTime) {}
  bool LateBotDue(double now, const std::vector<Bot>& bots) {
    if (static_cast<int>(bots.size()) >= o_.players) return false;
    // Remembers the first frame in which a punctual bot is seen to have reached the level; the
    // late bots' times all count from there.
    if (began_ < 0) {
      for (int i = 0; i < onTime_ && i < static_cast<int>(bots.size()); ++i)
        if (bots[i].brain->reachedLevel()) began_ = now;
      if (began_ < 0) return false;
    }
    // With 2 late bots and a game begun at 20 s, the first is due at 20 + 2 × LateStep and the
    // second BotStagger after it. The punctual bots are all added before the first call, so the
    // unsigned subtraction below can't wrap.
    const double first = began_ + LateStep * o_.late;
    return now >= first + BotStagger * static_cast<double>(bots.size() - onTime_);
  }
  // The others' view of the level as the first late bot takes in its own, once.
  void WatchLateArrival(std::vector<Bot>& bots) {
    // bots[onTime_] is the first late bot; until it exists there is nothing to compare.
    if (compared_ || static_cast<int>(bots.size()) <= onTime_) return;
    if (!bots[onTime_].brain->arrivalView().taken) return;
    compared_ = true;
    for (int i = 0; i < onTime_; ++i)
      if (bots[i].brain->reachedLevel()) {
        App::Scope scope(*bots[i].app);
        bots[i].whenLateArrived = bots[i].brain->ViewNow();
      }
  }
  // Once a second, while every bot is in the first level they reached: each device's view.
  void WatchTogether(double now, std::vector<Bot>& bots) {
    if (now < nextTogether_ || static_cast<int>(bots.size()) < o_.players) return;
    // Set before the test below, so failed attempts also come only once a second.
    nextTogether_ = now + 1;
    const std::string& first = bots[0].brain->levelReached();
    // All bots are tested before any view is written. Views from one call thus belong to the same
    // moment, and the last complete set survives when a bot moves on.
    for (Bot& b : bots)
      if (!b.brain->reachedLevel() || b.app->scenes().GetActiveScene().name != first) return;
    for (Bot& b : bots) {
      App::Scope scope(*b.app);
      b.lastTogether = b.brain->ViewNow();
    }
  }
  Bot* HiderDue(double now, std::vector<Bot>& bots) {
    // hideAfter of 0 or less switches the order off, and told_ makes it a single one.
    if (o_.hideAfter <= 0 || told_) return nullptr;
    const size_t index = bots.size() > 1 ? 1 : 0;
    if (index >= bots.size() || !bots[index].brain->reachedLevel()) return nullptr;
    // Counts from the first frame that finds the bot in the level: placed at 25 s with hideAfter
    // 10, it is told at 35 s.
    if (placed_ < 0) placed_ = now;
    if (now < placed_ + o_.hideAfter) return nullptr;
    told_ = true;
    // Use the pointer at once: adding another bot may move the vector's elements.
    return &bots[index];
  }

 private:
  // Held by reference, so the options must outlive the schedule.
  const SimOptions& o_;
  int onTime_;
  double began_ = -1, placed_ = -1;  // game seconds; -1: not yet
  bool told_ = false;
  bool compared_ = false;
  double nextTogether_ = 0;
};

// Says it once when a bot gives up.
class Watcher {
 public:
  // Sized for all players, including late ones not started yet, so a bot's index always fits.
  explicit Watcher(size_t players) : failed_(players, false) {}
  // Whether every bot has given up.
  bool Look(std::ostream& out, double now, const std::vector<Bot>& bots, bool quiet) {
    size_t failed = 0;
    for (size_t i = 0; i < bots.size(); ++i) {
      const BotBrain& brain = *bots[i].brain;
      if (brain.phase() != BotPhase::Failed) continue;
      // Counted before the check for an earlier message; otherwise bots already announced would
      // drop out of the total.
      ++failed;
      if (failed_[i]) continue;
      failed_[i] = true;
      if (quiet) continue;
      out << At(now) << brain.name() << " gave up: " << brain.problem() << std::endl;
    }
    // Compares with the bots present, so the run can end before a late bot has started.
    return failed == bots.size();
  }

 private:
  std::vector<bool> failed_;
};

}  // namespace

std::vector<std::string> SimResult::Rooms() const {
  std::vector<std::string> rooms;
  // Offline bots are left out because their room exists on their own device only and would look
  // like a split game.
  for (const BotReport& b : bots)
    if (b.online && std::find(rooms.begin(), rooms.end(), b.room) == rooms.end())
      rooms.push_back(b.room);
  return rooms;
}

std::vector<std::string> SimResult::Faults() const {
  std::vector<std::string> faults;
  if (!error.empty()) faults.push_back(error);
  if (bots.empty()) faults.push_back("no bots");
  // At most one fault per bot: not reaching the level hides the question of being online.
  for (const BotReport& b : bots) {
    if (!b.reachedLevel)
      faults.push_back(b.name + " never reached the level");
    else if (!b.online)
      faults.push_back(b.name + (b.room.empty() ? " is in no room" : " played offline"));
  }
  if (Rooms().size() > 1)
    faults.push_back("the bots of one game ended in " + std::to_string(Rooms().size()) + " rooms");
  if (interrupted) faults.push_back("interrupted");
  if (campaign && levels.empty()) faults.push_back("the campaign played no level");
  // A level that was finished can still be a fault: 3 of 4 devices going on means that one stayed
  // behind.
  for (const LevelPlayed& l : levels) {
    if (!l.finished)
      faults.push_back(l.scene + " was not finished: " + l.whyNot);
    else if (l.devicesWentOn < l.devices)
      faults.push_back("only " + std::to_string(l.devicesWentOn) + " of " +
                       std::to_string(l.devices) + " devices went on from " + l.scene + " to " +
                       l.next);
  }
  return faults;
}

SimResult RunSimulation(const SimOptions& o, std::ostream& out) {
  SimResult result;
  result.levelNumber = o.level;
  // Read straight from the file, as there is no app yet to ask for its level table.
  result.level = core::LevelTable::Read((o.levelsDirectory.empty() ? App::DefaultLevelsDirectory()
                                                                   : o.levelsDirectory) /
                                        "levels.json")
                     .SceneForLevel(o.level);
  result.server = o.server.empty() ? "in-process" : o.server;
  result.enemies = o.enemies;
  // Declared before the servers and the bots, so it is destroyed after them and the folder goes
  // only when no device uses it. The embedded server likewise outlives the bots whose transports
  // come from its network.
  DataFolder data(o.dataDirectory);
  std::unique_ptr<EmbeddedServer> embedded;
  std::unique_ptr<remoteconfig::ConfigServer> configServer;
  if (o.server.empty()) {
    embedded = std::make_unique<EmbeddedServer>(o.seed);
    configServer = ServeConfiguration(o.configFile, o.countDownSeconds, data.path(), result.error);
    if (!configServer) {
      // The server's reason is already in result.error and gets a heading here. This return, like
      // the one for a punctual bot that can't start, skips the summary.
      result.error = "cannot serve the remote configuration: " + result.error;
      return result;
    }
    result.configAddress = configServer->Address();
    result.configServed = true;
  } else {
    result.configAddress = OutsideConfigAddress(o);
  }
  std::vector<Bot> bots;
  const int onTime = o.players - o.late;
  for (int i = 0; i < onTime; ++i) {
    result.error = AddBot(bots, o, data.path(), embedded.get(), result.configAddress, 0);
    if (!result.error.empty()) return result;
  }
  Schedule schedule(o, onTime);
  // Against an outside server the clock is the wall clock.
  const double speed = embedded ? o.speed : 1.0;
  // At 50 frames a second each step is 0.02 s.
  const double dt = 1.0 / o.frameRate;
  const auto wallStart = std::chrono::steady_clock::now();
  Watcher watcher(static_cast<size_t>(o.players));
  MonsterWatch monsters;
  std::unique_ptr<CampaignWatch> campaign;
  if (o.campaign)
    campaign = std::make_unique<CampaignWatch>(o.levelsToPlay, static_cast<size_t>(o.players));
  result.campaign = o.campaign;
  std::string stopped;
  double now = 0, nextStatus = 1;
  // Adding up steps leaves rounding errors: ten times 0.1 falls just short of 1, and without the
  // margin that would cost an extra frame.
  while (now < o.seconds - 1e-9) {
    if (o.interrupted && o.interrupted()) {
      result.interrupted = true;
      break;
    }
    // Done before the brains think, so a new bot takes part in this very frame.
    if (schedule.LateBotDue(now, bots)) {
      if (!o.quiet) out << At(now) << "bot" << bots.size() + 1 << " starts late" << std::endl;
      result.error = AddBot(bots, o, data.path(), embedded.get(), result.configAddress, now);
      // Unlike a failure before the loop, this one still leads to reports and a summary, where the
      // error shows as a fault.
      if (!result.error.empty()) break;
    }
    if (Bot* hider = schedule.HiderDue(now, bots)) {
      hider->toldToHide = true;
      hider->brain->TellToHide();
      if (!o.quiet) out << At(now) << hider->brain->name() << " is told to hide" << std::endl;
    }
    auto mark = std::chrono::steady_clock::now();
    // Books the time since the mark and moves the mark on, so consecutive calls divide the frame
    // without gaps or overlaps.
    auto spent = [&mark](double& on) {
      auto t = std::chrono::steady_clock::now();
      on += std::chrono::duration<double>(t - mark).count();
      mark = t;
    };
    // All brains decide before any device steps, so no bot reacts to another's move from the same
    // frame.
    for (Bot& b : bots)
      b.brain->Think();
    spent(result.costs.bots);
    now += dt;
    if (embedded) {
      // The server reaches the new time before the devices step to it. An outside server keeps its
      // own clock and is not driven here.
      embedded->Service(now);
      spent(result.costs.server);
      // A fetch of the remote configuration costs no game time on a virtual clock.
      for (Bot& b : bots)
        b.app->Service<remoteconfig::RemoteConfig>().WaitForAnswers(ConfigAnswerWait);
      spent(result.costs.configuration);
    }
    for (Bot& b : bots)
      b.app->Step(dt);
    spent(result.costs.devices);
    if (o.watch && !Watch(o, bots)) {
      result.interrupted = true;
      break;
    }
    // The watchers look after the step, so they see the frame just played at the time `now`
    // already shows.
    schedule.WatchLateArrival(bots);
    {
      std::vector<App*> devices;
      for (Bot& b : bots)
        devices.push_back(b.app.get());
      monsters.Look(now, devices);
    }
    schedule.WatchTogether(now, bots);
    ++result.costs.frames;
    // Adding 1 to the planned time, not to `now`, keeps the status lines on whole seconds.
    if (now >= nextStatus - 1e-9) {
      if (!o.quiet) Status(out, now, bots);
      nextStatus += 1;
    }
    if (campaign) {
      // The index is the bot's seat in the campaign. Seats of late bots not started yet stay
      // outside any level.
      for (size_t i = 0; i < bots.size(); ++i) {
        App::Scope scope(*bots[i].app);
        campaign->Look(now, i, *bots[i].app, *bots[i].brain);
      }
      if (campaign->Done(now)) break;
    }
    if (watcher.Look(out, now, bots, o.quiet)) {
      stopped = "every bot gave up";
      break;
    }
    // A speed of 0 never waits. Otherwise the target is counted from the start of the run, so a
    // slow frame is caught up instead of adding delay: at speed 2, game second 10 falls 5 s after
    // the start.
    if (speed > 0)
      std::this_thread::sleep_until(wallStart + std::chrono::duration<double>(now / speed));
  }
  result.gameSeconds = now;
  result.realSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  for (const Bot& b : bots)
    result.bots.push_back(Report(b));
  result.monsters = monsters.monsters();
  if (campaign) {
    // An interruption takes precedence over any other reason. The reason reaches only levels that
    // are unfinished and have none of their own.
    if (result.interrupted) stopped = "interrupted";
    if (stopped.empty()) {
      char text[64];
      std::snprintf(text, sizeof text, "the run's %.0f s of game time ran out", o.seconds);
      stopped = text;
    }
    // Same order as the seats, since Rows() pairs brains and seats by index.
    std::vector<const BotBrain*> brains;
    for (const Bot& b : bots)
      brains.push_back(b.brain.get());
    result.levels = campaign->Rows(brains, stopped);
  }
  PrintSummary(out, result);
  return result;
}

}  // namespace egress::bots
