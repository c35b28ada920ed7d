#include "apps/egress-server/ServerMain.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <thread>

#include "apps/egress-server/NodeRole.h"
#include "apps/egress-server/ServerOptions.h"
#include "platform/remoteconfig/ConfigServer.h"
#include "platform/room/EnetTransport.h"
#include "platform/roomserver/RoomServer.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;
volatile std::sig_atomic_t statusRequested = 0;

void OnStop(int) {
  stopRequested = 1;
}
void OnStatus(int) {
  statusRequested = 1;
}

double Seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

namespace egress::server {

using roomserver::RoomServer;

int ServerMain(int argc, char** argv) {
  const std::string program =
      argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "egress-server";
  ServerOptions options;
  std::string message;
  bool exitNow = false;
  if (!ParseServerOptions(argc, argv, options, message, exitNow)) {
    std::cerr << program << ": " << message << "\n";
    return 2;
  }
  if (exitNow) {
    std::cout << message;
    return 0;
  }
  const double start = Seconds();
  if (options.logEvents) {
    options.config.log = [start](const std::string& line) {
      std::printf("%10.3f %s\n", Seconds() - start, line.c_str());
      std::fflush(stdout);
    };
  }
  std::string error;
  const roomserver::ServerConfig& c = options.config;
  room::ListenLimits limits{c.maxPendingPerAddress, c.maxPendingConnections,
                            c.maxConnectionsPerAddress, c.handshakeTimeoutMs};
  // Slots for every user, every half-open handshake and links on their way in or out.
  size_t slots = std::min<size_t>(size_t(c.maxUsers) + c.maxPendingConnections + 64, 4095);
  auto transport = room::EnetTransport::Listen(options.bind, options.port, slots, error, limits);
  if (!transport) {
    std::cerr << program << ": " << error << "\n";
    return 1;
  }
  RoomServer roomServer(options.config, *transport);
  std::unique_ptr<NodeRole> node = NodeRole::Start(options, roomServer, transport->Port(), error);
  if (!node && !error.empty()) {
    std::cerr << program << ": " << error << "\n";
    return 1;
  }
  std::unique_ptr<remoteconfig::ConfigServer> configServer;
  if (!options.remoteConfig.file.empty()) {
    if (options.logEvents) options.remoteConfig.log = options.config.log;
    configServer = remoteconfig::ConfigServer::Start(options.remoteConfig, error);
    if (!configServer) {
      std::cerr << program << ": " << error << "\n";
      return 1;
    }
    std::printf("remote configuration at %s\n", configServer->Address().c_str());
    std::fflush(stdout);
  }
  std::signal(SIGINT, OnStop);
  std::signal(SIGTERM, OnStop);
  std::signal(SIGUSR1, OnStatus);
  std::printf("egress-server listening on %s:%u\n", options.bind.c_str(), transport->Port());
  if (node) std::printf("%s\n", node->Describe().c_str());
  std::fflush(stdout);

  double nextStatus = options.statusInterval > 0 ? Seconds() + options.statusInterval : -1;
  // The transport is read and flushed once a tick: what arrives in between waits in the
  // socket, so each peer's replies and acknowledgements of one tick go out together.
  const double tick = c.tickMs / 1000.0;
  const RoomServer::Clock clock = [start] { return Seconds() - start; };
  double nextTick = Seconds();
  while (!stopRequested) {
    roomServer.Service(clock);
    if (node) node->Tick(clock());
    nextTick = std::max(nextTick + tick, Seconds());
    std::this_thread::sleep_until(std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(nextTick))));
    bool periodic = nextStatus > 0 && Seconds() >= nextStatus;
    if (statusRequested || periodic) {
      statusRequested = 0;
      if (periodic) nextStatus += options.statusInterval;
      std::printf("status %s\n", roomServer.StatusJson().c_str());
      std::fflush(stdout);
    }
  }
  if (node) node->Stop();
  roomServer.Shutdown("the server is shutting down");
  // The goodbyes go out before the socket closes: wait (a second at most) until every
  // peer has acknowledged its disconnect.
  for (double end = Seconds() + 1.0; transport->Closing() > 0 && Seconds() < end;) {
    transport->Wait(5);
    while (transport->Poll()) {
    }
  }
  std::printf("egress-server stopped\n");
  return 0;
}

}  // namespace egress::server
