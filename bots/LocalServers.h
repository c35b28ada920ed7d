#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/room/SimNetwork.h"
#include "platform/roomserver/RoomServer.h"

namespace egress {
class App;
}
namespace egress::remoteconfig {
class ConfigServer;
}

namespace egress::bots {

// The region and address of the room server inside the process.
inline constexpr const char* SimServerAddress = "sim://eu";
inline constexpr const char* SimRegion = "eu";

// What the game's log shows with EGRESS_LOG=1, for the servers inside the process.
std::function<void(const std::string&)> ServerLog(const char* who);

// The room server inside the process, on a simulated network with a virtual clock.
struct EmbeddedServer {
  room::SimNetwork network;
  std::unique_ptr<room::Transport> listening = network.Listen(SimServerAddress);
  std::unique_ptr<roomserver::RoomServer> server;
  explicit EmbeddedServer(uint64_t seed);
  // Moves the network and the server on to `now` (seconds of the run).
  void Service(double now);
};

// The remote configuration's server inside the process, on a free loopback port, as
// egress server --config-file runs it: the file given, or (when none) a document that
// grants online access and switches the countdown on, countDownSeconds long (below 0: the
// built-in length), written into `data`. Null, with the reason, when it cannot start.
std::unique_ptr<remoteconfig::ConfigServer> ServeConfiguration(
    const std::filesystem::path& configFile, int countDownSeconds,
    const std::filesystem::path& data, std::string& error);

// A device as a fresh install at the start menu: it knows the room server (the embedded
// one, or `server` as host:port over UDP) and where its remote configuration comes from,
// as a player's device does, and nothing else. Null, with the reason, when the start
// menu does not load.
struct Device {
  std::unique_ptr<room::ClientTransport> transport;  // on the embedded server
  std::unique_ptr<App> app;
};
struct DeviceSettings {
  std::string name;
  std::filesystem::path levelsDirectory, dataDirectory;
  uint64_t seed = 0;
  EmbeddedServer* embedded = nullptr;
  std::string server;  // host:port without an embedded server; "" for none (offline)
  std::string configAddress;
};
Device StartDevice(const DeviceSettings& settings, std::string& error);

}  // namespace egress::bots
