/*
 * Builds a simulated network with one room server, then adds devices that each run a whole App
 * with their own data folder and transport. Everything moves through Step, which the Run functions
 * repeat until a time or a condition is reached. Nothing advances between those calls, so a test
 * that presses a button must step before it looks for the result.
 */
#include "net/tests/GameScenario.h"

#include <chrono>
#include <thread>

#include "core/GameManager.h"
#include "core/LevelTable.h"
#include "core/PreferenceKeys.h"
#include "net/ConnectionHandler.h"
#include "platform/services/PlatformServices.h"
#include "platform/ui/Text.h"
#include "world/ReferenceHolder.h"

namespace egress::net::testing {

GameScenario::GameScenario(double latencySeconds,
                           const std::function<void(roomserver::ServerConfig&)>& configure)
    : net_(5), latency_(latencySeconds) {
  serverSide_ = net_.Listen("sim://eu");
  roomserver::ServerConfig config;
  config.seed = 5;
  if (configure) configure(config);
  server_ = std::make_unique<roomserver::RoomServer>(config, *serverSide_);
  net_.SetDefaultConditions({latencySeconds, 0, 0});
  // A test that needs another table writes over this one.
  dir_.Write("levels/levels.json", egress::testing::SourceFile("levels/levels.json"));
}

GameScenario::~GameScenario() {
  // The devices go first, while the network, the server and the watchers still exist.
  devices_.clear();
}

GameScenario::Device& GameScenario::AddDevice(const std::string& name, bool freshInstall) {
  auto d = std::make_unique<Device>();
  d->name = name;
  AppOptions options = egress::testing::TestOptions(dir_, name);
  options.dataDirectory = dir_.path() / "data" / name;
  // The first device gets seed 1000, the second 1001, so they differ from each other while a run
  // can be repeated.
  options.randomSeed = 1000 + devices_.size();
  d->app = std::make_unique<App>(options);
  d->app->log().StartCapture();
  d->transport = net_.CreateClient(name);
  room::RoomService& room = d->Room();
  room.UseTransport(d->transport.get());
  room.SetAppSettings({"egress", "1", "", {{"eu", "sim://eu"}}});
  auto analytics = std::make_unique<RecordingAnalytics>(d->app->log());
  // Ownership moves to the platform services below; this plain pointer only lets tests read the
  // recorded events.
  d->analytics = analytics.get();
  d->app->Service<PlatformServices>().Use(std::move(analytics));
  if (!freshInstall) core::preferences::AccessGranted.Save(d->app->prefs(), true);
  devices_.push_back(std::move(d));
  return *devices_.back();
}

GameScenario::Device& GameScenario::JoinPrivate(const std::string& name, const std::string& room,
                                                const std::string& scene,
                                                const std::function<void(Device&)>& prepare) {
  Device& d = AddDevice(name);
  App::Scope scope(*d.app);
  if (!d.app->scenes().LoadScene("StartMenu")) return d;
  if (prepare) prepare(d);
  d.app->Find("Menu/JoinName")->GetComponent<ui::Text>()->text = room;
  auto& menu = *d.app->FindObjectOfType<ConnectionHandler>();
  menu.InitConnection(false, name);
  // The level must be chosen and the room name filled in before the join is pressed.
  menu.SetMap(core::LevelTable::Of(*d.app).LevelNumberOf(scene, 0));
  menu.JoinPrivateRoom();
  RunUntil([&] { return InLevel(d, scene); }, 10);
  return d;
}

bool GameScenario::InLevel(Device& d, const std::string& scene) {
  App::Scope scope(*d.app);
  // The holder can be null, so it is tested before its character is read.
  auto* holder = core::GameManager::Instance()->ReferenceHolder.Get();
  return d.Room().InRoom() && d.app->scenes().GetActiveScene().name == scene && holder &&
         holder->character;
}

bool GameScenario::Device::Reported(const std::string& event, std::optional<int64_t> value) const {
  for (const auto& e : analytics->events) {
    if (e.name != event) continue;
    if (!value) return true;
    // The parameter's name does not matter: one equal value in an event of that name is enough.
    for (const auto& [name, v] : e.parameters)
      if (v == *value) return true;
  }
  return false;
}

void GameScenario::Drop(size_t index) {
  net_.SetCut(devices_[index]->name, true);
}

void GameScenario::Step(double dt) {
  // The clock moves first, then the server, then the devices that are not frozen. Watchers run
  // last and see the finished frame.
  now_ += dt;
  net_.SetTime(now_);
  server_->Service(now_);
  for (auto& d : devices_)
    if (!d->frozen) d->app->Step(dt);
  for (auto& w : watchers_)
    w();
}

void GameScenario::RunFor(double seconds, double dt) {
  // The margin absorbs rounding: twelve steps of 1/60 may add up to slightly less than 0.2, which
  // would otherwise cost a thirteenth.
  double end = now_ + seconds - 1e-9;
  while (now_ < end)
    Step(dt);
}

bool GameScenario::RunUntil(const std::function<bool()>& done, double maxSeconds, double dt) {
  // The condition is tested before the clock, so one that already holds takes no step, and one met
  // by the last step still counts.
  for (double end = now_ + maxSeconds; !done(); Step(dt))
    if (now_ >= end) return false;
  return true;
}

bool GameScenario::RunUntilInRealTime(const std::function<bool()>& done, double realSeconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    // Virtual time gains 1/60 s per pass against a sleep of 1 ms, so game timers can run out well
    // before realSeconds do.
    Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace egress::net::testing
