#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/tests/TestSupport.h"
#include "platform/room/RoomService.h"
#include "platform/room/SimNetwork.h"
#include "platform/roomserver/RoomServer.h"
#include "platform/services/Analytics.h"

namespace egress::net::testing {

// Several player devices on one in-process room server, stepped together on a virtual
// clock, each with its analytics recorded and, unless it is a fresh install, with network
// access granted. Level and template files go into the scenario's own levels folder,
// which starts with the game's level table.
class GameScenario {
 public:
  struct Device {
    std::string name;
    std::unique_ptr<room::ClientTransport> transport;  // outlives the App that uses it
    std::unique_ptr<App> app;
    RecordingAnalytics* analytics = nullptr;
    bool frozen = false;
    room::RoomService& Room() { return room::RoomService::Of(*app); }
    // Whether the device reported this analytics event (with this parameter value, if given).
    bool Reported(const std::string& event, std::optional<int64_t> value = std::nullopt) const;
  };

  explicit GameScenario(double latencySeconds = 0.0,
                        const std::function<void(roomserver::ServerConfig&)>& configure = {});
  ~GameScenario();

  egress::testing::TempDir& Dir() { return dir_; }
  room::SimNetwork& Network() { return net_; }
  // A fresh install has an empty preference store: online access comes only from the
  // remote configuration.
  Device& AddDevice(const std::string& name, bool freshInstall = false);
  Device& operator[](size_t i) { return *devices_[i]; }
  size_t Count() const { return devices_.size(); }
  // Takes a device off the network at once, as a phone that lost its connection would.
  void Drop(size_t index);
  // Stops a device's frames, as a phone that hung would: it sends nothing more, and the
  // room finds out by its time-out.
  void Freeze(size_t index) { devices_[index]->frozen = true; }

  // A device that goes through the start menu (its file from GameStartLevel.h in the
  // levels folder) into the private room `room`, which plays `scene`, and has its avatar
  // there, or 10 s have passed (InLevel tells). `prepare` runs once the start menu is up.
  Device& JoinPrivate(const std::string& name, const std::string& room, const std::string& scene,
                      const std::function<void(Device&)>& prepare = {});
  // The device is in a room, in `scene`, with its avatar.
  static bool InLevel(Device& d, const std::string& scene);

  // One frame of every device (and the server) of dt seconds.
  void Step(double dt = 1.0 / 60);
  void RunFor(double seconds, double dt = 1.0 / 60);
  // Steps until done() holds; false when maxSeconds passed first.
  bool RunUntil(const std::function<bool()>& done, double maxSeconds = 10, double dt = 1.0 / 60);
  // The same, letting real time pass between the steps (for an answer over HTTP); false
  // after `realSeconds` of it.
  bool RunUntilInRealTime(const std::function<bool()>& done, double realSeconds = 5);
  // Called after every step (to watch texts change, for example).
  void OnStep(std::function<void()> watcher) { watchers_.push_back(std::move(watcher)); }
  double Now() const { return now_; }

 private:
  egress::testing::TempDir dir_;
  room::SimNetwork net_;
  std::unique_ptr<room::Transport> serverSide_;
  std::unique_ptr<roomserver::RoomServer> server_;
  std::vector<std::unique_ptr<Device>> devices_;
  std::vector<std::function<void()>> watchers_;
  double now_ = 0;
  double latency_;
};

}  // namespace egress::net::testing
