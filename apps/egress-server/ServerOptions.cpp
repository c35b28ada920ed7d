#include "apps/egress-server/ServerOptions.h"

#include "platform/remoteconfig/ConfigServerFlags.h"

#include <CLI/CLI.hpp>
#include <fstream>
#include <nlohmann/json.hpp>

namespace egress::server {

namespace {

template <class T>
bool Read(const nlohmann::json& j, const char* key, T& out, std::string& message) {
  if (!j.contains(key)) return true;
  try {
    out = j.at(key).get<T>();
    return true;
  } catch (const nlohmann::json::exception&) {
    message = std::string("config key \"") + key + "\" has the wrong type";
    return false;
  }
}

}  // namespace

bool LoadServerConfigFile(const std::string& path, ServerOptions& out, std::string& message) {
  std::ifstream in(path);
  if (!in) {
    message = "cannot read config file " + path;
    return false;
  }
  nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    message = "config file " + path + " is not a JSON object";
    return false;
  }
  static const std::vector<std::string> known = {"bind",
                                                 "port",
                                                 "regions",
                                                 "appId",
                                                 "appVersion",
                                                 "maxUsers",
                                                 "maxPlayersPerRoom",
                                                 "peerTimeoutMs",
                                                 "maxPeerTimeoutMs",
                                                 "maxMessagesPerSecond",
                                                 "maxBytesPerSecond",
                                                 "maxMessageBytes",
                                                 "maxPropertyBytes",
                                                 "maxBufferedCalls",
                                                 "maxBufferedBytes",
                                                 "maxObjectsPerRoom",
                                                 "maxRoomsPerRegion",
                                                 "logEvents",
                                                 "statusInterval"};
  for (const auto& [key, value] : j.items()) {
    if (std::find(known.begin(), known.end(), key) == known.end()) {
      message = "config file " + path + ": unknown key \"" + key + "\"";
      return false;
    }
  }
  ServerConfig& c = out.config;
  return Read(j, "bind", out.bind, message) && Read(j, "port", out.port, message) &&
         Read(j, "regions", c.regions, message) && Read(j, "appId", c.appId, message) &&
         Read(j, "appVersion", c.appVersion, message) && Read(j, "maxUsers", c.maxUsers, message) &&
         Read(j, "maxPlayersPerRoom", c.maxPlayersPerRoom, message) &&
         Read(j, "peerTimeoutMs", c.peerTimeoutMs, message) &&
         Read(j, "maxPeerTimeoutMs", c.maxPeerTimeoutMs, message) &&
         Read(j, "maxMessagesPerSecond", c.maxMessagesPerSecond, message) &&
         Read(j, "maxBytesPerSecond", c.maxBytesPerSecond, message) &&
         Read(j, "maxMessageBytes", c.maxMessageBytes, message) &&
         Read(j, "maxPropertyBytes", c.maxPropertyBytes, message) &&
         Read(j, "maxBufferedCalls", c.maxBufferedCalls, message) &&
         Read(j, "maxBufferedBytes", c.maxBufferedBytes, message) &&
         Read(j, "maxObjectsPerRoom", c.maxObjectsPerRoom, message) &&
         Read(j, "maxRoomsPerRegion", c.maxRoomsPerRegion, message) &&
         Read(j, "logEvents", out.logEvents, message) &&
         Read(j, "statusInterval", out.statusInterval, message);
}

bool ParseServerOptions(int argc, char** argv, ServerOptions& out, std::string& message,
                        bool& exitNow) {
  exitNow = false;
  // The config file is read first so that flags override it.
  std::string configPath;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--config") configPath = argv[i + 1];
  }
  if (!configPath.empty() && !LoadServerConfigFile(configPath, out, message)) return false;

  ServerConfig& c = out.config;
  CLI::App app{"egress-server: the room server of egress"};
  app.add_option("--config", configPath, "JSON file with the keys of these flags");
  app.add_option("--bind", out.bind, "IPv4 address to listen on");
  app.add_option("--port", out.port, "UDP port (0: any free port)");
  app.add_option("--region", c.regions, "a region this server serves (repeatable)");
  app.add_option("--app-id", c.appId, "accept only this application id");
  app.add_option("--app-version", c.appVersion, "accept only this application version");
  app.add_option("--max-users", c.maxUsers, "concurrent users")->check(CLI::Range(1, 4000));
  app.add_option("--max-players", c.maxPlayersPerRoom, "players per room")
      ->check(CLI::Range(1, 255));
  app.add_option("--peer-timeout-ms", c.peerTimeoutMs, "silence before a peer is dropped")
      ->check(CLI::Range(100, 600000));
  app.add_option("--max-messages-per-second", c.maxMessagesPerSecond, "per peer")
      ->check(CLI::Range(1.0, 1e7));
  app.add_option("--max-bytes-per-second", c.maxBytesPerSecond, "per peer")
      ->check(CLI::Range(64.0, 1e10));
  app.add_option("--max-message-bytes", c.maxMessageBytes, "one incoming message")
      ->check(CLI::Range(64u, 1u << 20));
  app.add_option("--max-buffered-calls", c.maxBufferedCalls, "per room");
  app.add_flag("--log-events", out.logEvents, "one line per connection and room event");
  remoteconfig::AddConfigServerFlags(app, out.remoteConfig);
  app.add_option("--status-interval", out.statusInterval, "seconds between status lines")
      ->check(CLI::NonNegativeNumber);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    message = app.help();
    exitNow = true;
    return true;
  } catch (const CLI::ParseError& e) {
    message = e.what();
    return false;
  }
  if (c.maxUsers < 1 || c.maxUsers > 4000) {
    message = "maxUsers must be 1..4000";
    return false;
  }
  if (c.regions.empty()) {
    message = "no region to serve";
    return false;
  }
  return true;
}

}  // namespace egress::server
