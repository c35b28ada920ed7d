#include "bots/Simulation.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <ostream>
#include <thread>

#include "core/GameManager.h"
#include "core/PreferenceKeys.h"
#include "net/QueueManager.h"
#include "platform/engine/App.h"
#include "platform/room/RoomService.h"
#include "platform/room/SimNetwork.h"
#include "platform/roomserver/RoomServer.h"

namespace egress::bots {

namespace {

constexpr const char* SimServerAddress = "sim://eu";
constexpr const char* Region = "eu";
constexpr double BotStagger = 1.5;  // seconds between two bots' first menu actions

// One bot: its network end, its device and its brain, torn down in the reverse order.
struct Bot {
  std::unique_ptr<room::ClientTransport> transport;
  std::unique_ptr<App> app;
  std::unique_ptr<BotBrain> brain;
};

// The room server inside the process, on a simulated network with a virtual clock.
struct EmbeddedServer {
  room::SimNetwork network{5};
  std::unique_ptr<room::Transport> listening = network.Listen(SimServerAddress);
  std::unique_ptr<roomserver::RoomServer> server;
  EmbeddedServer() {
    roomserver::ServerConfig config;
    config.seed = 5;
    server = std::make_unique<roomserver::RoomServer>(config, *listening);
  }
};

// The bots' user data: the folder asked for, or one of their own removed afterwards.
class DataFolder {
 public:
  explicit DataFolder(std::filesystem::path asked) : path_(std::move(asked)) {
    if (!path_.empty()) return;
    path_ = std::filesystem::temp_directory_path() /
            ("egress-sim-" + std::to_string(::getpid()) + "-" + std::to_string(++made_));
    owned_ = true;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ~DataFolder() {
    std::error_code ignored;
    if (owned_) std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  bool owned_ = false;
  static inline int made_ = 0;
};

// A bot device as a phone of a player whose remote configuration granted online access
// and switched the countdown on.
std::string AddBot(std::vector<Bot>& bots, const SimOptions& o, const std::filesystem::path& data,
                   EmbeddedServer* embedded) {
  Bot bot;
  std::string name = "bot" + std::to_string(bots.size() + 1);
  AppOptions options;
  options.name = name;
  options.levelsDirectory = o.levelsDirectory;
  options.dataDirectory = data / name;
  options.randomSeed = o.seed * 1000 + bots.size() + 1;
  bot.app = std::make_unique<App>(options);
  App& app = *bot.app;
  App::Scope scope(app);
  room::RoomService& service = room::RoomService::Of(app);
  if (embedded) {
    bot.transport = embedded->network.CreateClient(name);
    service.UseTransport(bot.transport.get());
  }
  service.SetAppSettings({"egress", "1", "", {{Region, embedded ? SimServerAddress : o.server}}});
  core::preferences::AccessGranted.Save(app.prefs(), true);
  if (!app.scenes().LoadScene("StartMenu"))
    return "cannot load the scene \"StartMenu\" from " + app.LevelsDirectory().string();
  auto* gm = core::GameManager::Instance(app);
  gm->_countDownEnabled = true;
  if (o.countDownSeconds >= 0) gm->_countDownTime = o.countDownSeconds;
  BotSettings settings;
  settings.name = name;
  settings.level = o.level;
  // Players do not press at the same instant; two asking for a random room at once would
  // each create one.
  settings.startAfter = BotStagger * static_cast<double>(bots.size());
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
  auto* queue = app.FindObjectOfType<net::QueueManager>();
  if (!queue) return "-";
  if (queue->hasGameStarted) return "started";
  if (!queue->IsTimeToStartKnown()) return "unknown";
  char text[32];
  std::snprintf(text, sizeof text, "%.0fs", queue->SecondsUntilItsTime());
  return text;
}

void Status(std::ostream& out, double now, std::vector<Bot>& bots) {
  App& first = *bots.front().app;
  const room::RoomInfo* roomInfo = room::RoomService::Of(first).CurrentRoom();
  int inLevel = 0, reached = 0;
  for (const Bot& b : bots) {
    inLevel += b.brain->reachedLevel() ? 1 : 0;
    reached += b.brain->positionsReached();
  }
  char line[256];
  std::snprintf(line, sizeof line,
                "t=%5.0fs phase=%s players=%d level=%s countdown=%s inLevel=%d/%zu reached=%d", now,
                BotPhaseName(LeastAdvanced(bots)), roomInfo ? roomInfo->PlayerCount() : 0,
                first.scenes().GetActiveScene().name.c_str(), Countdown(first).c_str(), inLevel,
                bots.size(), reached);
  out << line << std::endl;
}

BotReport Report(const Bot& b) {
  BotReport r;
  r.name = b.brain->name();
  r.phase = b.brain->phase();
  r.reachedLevel = b.brain->reachedLevel();
  r.positionsReached = b.brain->positionsReached();
  r.metresWalked = b.brain->metresWalked();
  r.problem = b.brain->problem();
  r.hasAvatar = b.brain->AvatarPosition(r.position);
  if (const room::RoomInfo* info = room::RoomService::Of(*b.app).CurrentRoom()) r.room = info->name;
  return r;
}

void Summary(std::ostream& out, const SimResult& result, const std::string& level) {
  int inLevel = 0;
  std::vector<std::string> rooms;
  for (const BotReport& b : result.bots) {
    inLevel += b.reachedLevel ? 1 : 0;
    if (!b.room.empty() && std::find(rooms.begin(), rooms.end(), b.room) == rooms.end())
      rooms.push_back(b.room);
  }
  char line[256];
  std::snprintf(line, sizeof line,
                "summary: %d of %zu bots reached the level %s in %zu room(s); %.1f s of game "
                "time in %.2f s (%.1fx real time)",
                inLevel, result.bots.size(), level.c_str(), rooms.size(), result.gameSeconds,
                result.realSeconds,
                result.realSeconds > 0 ? result.gameSeconds / result.realSeconds : 0.0);
  out << line << '\n';
  for (const BotReport& b : result.bots) {
    out << "  " << b.name << ": " << BotPhaseName(b.phase) << ", "
        << (b.reachedLevel ? "reached the level" : "never reached the level") << ", "
        << b.positionsReached << " positions reached";
    if (b.reachedLevel) {
      char walked[48];
      std::snprintf(walked, sizeof walked, ", walked %.0f m", b.metresWalked);
      out << walked;
    }
    if (!b.room.empty()) out << ", room " << b.room;
    if (b.hasAvatar) {
      char at[64];
      std::snprintf(at, sizeof at, ", at (%.1f, %.1f, %.1f)", b.position.x, b.position.y,
                    b.position.z);
      out << at;
    }
    if (!b.problem.empty()) out << " (" << b.problem << ")";
    out << '\n';
  }
}

}  // namespace

bool SimResult::ok() const {
  if (!error.empty() || bots.empty()) return false;
  return std::all_of(bots.begin(), bots.end(), [](const BotReport& b) { return b.reachedLevel; });
}

SimResult RunSimulation(const SimOptions& o, std::ostream& out) {
  SimResult result;
  DataFolder data(o.dataDirectory);
  std::unique_ptr<EmbeddedServer> embedded;
  if (o.server.empty()) embedded = std::make_unique<EmbeddedServer>();
  std::vector<Bot> bots;
  for (int i = 0; i < o.players; ++i) {
    result.error = AddBot(bots, o, data.path(), embedded.get());
    if (!result.error.empty()) return result;
  }
  // Against an outside server the clock is the wall clock.
  const double speed = embedded ? o.speed : 1.0;
  const double dt = 1.0 / o.frameRate;
  const auto wallStart = std::chrono::steady_clock::now();
  double now = 0, nextStatus = 1;
  while (now < o.seconds - 1e-9) {
    for (Bot& b : bots)
      b.brain->Think();
    now += dt;
    if (embedded) {
      embedded->network.SetTime(now);
      embedded->server->Service(now);
    }
    for (Bot& b : bots)
      b.app->Step(dt);
    if (now >= nextStatus - 1e-9) {
      if (!o.quiet) Status(out, now, bots);
      nextStatus += 1;
    }
    if (speed > 0)
      std::this_thread::sleep_until(wallStart + std::chrono::duration<double>(now / speed));
  }
  result.gameSeconds = now;
  result.realSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  for (const Bot& b : bots)
    result.bots.push_back(Report(b));
  Summary(out, result, bots.front().app->scenes().GetActiveScene().name);
  return result;
}

}  // namespace egress::bots
