#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/remoteconfig/ConfigServer.h"
#include "platform/roomserver/ServerConfig.h"

namespace egress::server {

using roomserver::ServerConfig;

// What egress-server runs with: where it listens, its status output and the server's
// configuration, from a JSON config file overridden by command-line flags.
struct ServerOptions {
  std::string bind = "127.0.0.1";
  uint16_t port = 5055;
  bool logEvents = false;
  double statusInterval = 0;  // seconds between status lines; 0 = only on SIGUSR1
  ServerConfig config;
  // Several nodes behind one lobby (NodeRole.h): what this process is, and the directory.
  std::string role = "all";  // "lobby", "game" or "all" (lobby and game in one)
  std::string redis;         // HOST:PORT of the directory; empty: this process alone
  std::string nodeId;        // this node's id in the directory; empty: a random one
  std::string nodeAddress;   // where clients reach this node; empty: bind:port
  int32_t nodeTtlMs = 5000;  // a node silent this long is gone from the directory
  // Threads serving rooms, each with its own UDP port (port, port + 1, ...); 0: the core
  // count, 8 at most.
  int32_t threads = 0;
  // The remote configuration document served at GET /config; off without a file.
  remoteconfig::ConfigServerOptions remoteConfig;
};

// Parses the command line (argv[0] included). On a fault returns false with a message
// that names the flag or config key; `exitNow` is set for --help.
bool ParseServerOptions(int argc, char** argv, ServerOptions& out, std::string& message,
                        bool& exitNow);

// Applies a JSON config file's keys; false with a message naming the bad key.
bool LoadServerConfigFile(const std::string& path, ServerOptions& out, std::string& message);

}  // namespace egress::server
