/*
 * Starts the servers a run keeps inside the process and the bot devices that use them. A device's
 * app gets only a raw pointer to its transport, so the transport must outlive the app; Device
 * declares it first for that. Failures come back as a null pointer together with a text in
 * `error`.
 */
#include "bots/LocalServers.h"

#include <fstream>
#include <iostream>

#include "platform/engine/App.h"
#include "platform/remoteconfig/ConfigServer.h"
#include "platform/remoteconfig/RemoteConfig.h"
#include "platform/room/RoomService.h"

namespace egress::bots {

// An empty function means no logging. The lambda keeps the pointer `who`, not a copy of the text,
// so pass a literal.
std::function<void(const std::string&)> ServerLog(const char* who) {
  if (!Log::ForcedOnByEnvironment()) return {};
  return [who](const std::string& line) { std::cerr << '[' << who << "] " << line << '\n'; };
}

// Members are set up in the order of their declaration, so `listening` already exists when the
// server is built on it.
EmbeddedServer::EmbeddedServer(uint64_t seed) : network(seed) {
  roomserver::ServerConfig config;
  config.seed = seed;
  config.log = ServerLog("server");
  server = std::make_unique<roomserver::RoomServer>(config, *listening);
}

void EmbeddedServer::Service(double now) {
  network.SetTime(now);
  server->Service(now);
}

namespace {

// The document served when none is given: what an operator who wants bots to play
// online together publishes.
std::string DefaultDocument(int countDownSeconds) {
  // 5 seconds gives {"values": {"IsAccessible": true, "CountDownEnabled": true, "CountDownTime":
  // 5}}; -1 leaves the last entry out.
  std::string values = R"("IsAccessible": true, "CountDownEnabled": true)";
  if (countDownSeconds >= 0) values += R"(, "CountDownTime": )" + std::to_string(countDownSeconds);
  return R"({"values": {)" + values + "}}\n";
}

}  // namespace

std::unique_ptr<remoteconfig::ConfigServer> ServeConfiguration(
    const std::filesystem::path& configFile, int countDownSeconds,
    const std::filesystem::path& data, std::string& error) {
  remoteconfig::ConfigServerOptions options;
  options.port = 0;
  options.log = ServerLog("config");
  if (!configFile.empty()) {
    options.file = std::filesystem::absolute(configFile).string();
  } else {
    std::error_code ec;
    std::filesystem::create_directories(data, ec);
    options.file = (data / "remote-config.json").string();
    // The temporary stream closes at the end of this statement, so the document is fully written
    // before the server starts.
    std::ofstream(options.file, std::ios::binary | std::ios::trunc)
        << DefaultDocument(countDownSeconds);
  }
  return remoteconfig::ConfigServer::Start(options, error);
}

Device StartDevice(const DeviceSettings& s, std::string& error) {
  Device device;
  AppOptions options;
  options.name = s.name;
  options.levelsDirectory = s.levelsDirectory;
  options.dataDirectory = s.dataDirectory;
  options.randomSeed = s.seed;
  options.echoLog = Log::ForcedOnByEnvironment();  // EGRESS_LOG=1: the game's log on stderr
  device.app = std::make_unique<App>(options);
  App& app = *device.app;
  App::Scope scope(app);
  app.log().SetEnabled(false);
  room::RoomService& service = room::RoomService::Of(app);
  if (s.embedded) {
    device.transport = s.embedded->network.CreateClient(s.name);
    service.UseTransport(device.transport.get());
  }
  if (s.embedded || !s.server.empty())
    service.SetAppSettings(
        {"egress", "1", "", {{SimRegion, s.embedded ? SimServerAddress : s.server}}});
  if (!s.configAddress.empty())
    app.Service<remoteconfig::RemoteConfig>().SetAddress(s.configAddress);
  // Loaded last, once the transport, the room settings and the configuration address are in place.
  // On failure the app is dropped, and a null app is what callers test for.
  if (!app.scenes().LoadScene("StartMenu")) {
    error = "cannot load the scene \"StartMenu\" from " + app.LevelsDirectory().string();
    device.app.reset();
  }
  return device;
}

}  // namespace egress::bots
