/*
 * Runs the whole server process: it reads the options, starts one node per thread and, for several
 * threads without Redis, a lobby with a store they share. The main thread ticks the lobby and the
 * first node, while each other node runs on a worker of its own. Signal handlers only set flags,
 * which the main loop reads to stop or to gather a status line. On a stop the workers are joined
 * before any node is shut down.
 */
#include "apps/egress-server/ServerMain.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <thread>

#include "apps/egress-server/NodeRole.h"
#include "apps/egress-server/ServerNode.h"
#include "apps/egress-server/ServerOptions.h"
#include "platform/remoteconfig/ConfigServer.h"
#include "platform/room/EnetTransport.h"
#include "platform/roomserver/RoomServer.h"

namespace {

// A signal handler may do very little, and printing or locking is not allowed there, so it sets a
// flag of this type and the loop does the work.
volatile std::sig_atomic_t stopRequested = 0;
volatile std::sig_atomic_t statusRequested = 0;

void OnStop(int) {
  stopRequested = 1;
}
void OnStatus(int) {
  statusRequested = 1;
}

// Without --threads, one thread per core up to this many.
constexpr unsigned MaxDefaultThreads = 8;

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
    // The flush makes each line appear at once when stdout is a pipe or a file. The clock below
    // counts from the same start, so log times and server times agree.
    options.config.log = [start](const std::string& line) {
      std::printf("%10.3f %s\n", Seconds() - start, line.c_str());
      std::fflush(stdout);
    };
  }
  std::string error;
  const RoomServer::Clock clock = [start] { return Seconds() - start; };
  // A node of several (--redis) is one thread unless asked for more: the directory knows
  // it by its one address.
  int threads = options.threads > 0 ? options.threads
                : !options.redis.empty()
                    ? 1
                    : int(std::clamp(std::thread::hardware_concurrency(), 1u, MaxDefaultThreads));
  // The threads' own directory; with Redis each thread is a node there instead.
  std::unique_ptr<SharedStore> shared;
  // Declared before the lobby and the nodes, which keep references to it, so it is destroyed after
  // them.
  if (threads > 1 && options.redis.empty()) shared = std::make_unique<SharedStore>(Seconds);
  // The threads' lobby has the advertised port and sends each client to its room's thread.
  std::unique_ptr<ServerNode> lobby;
  if (shared) {
    lobby = ServerNode::StartLobby(options, *shared, error);
    if (!lobby) {
      std::cerr << program << ": " << error << "\n";
      return 1;
    }
  }
  std::vector<std::unique_ptr<ServerNode>> nodes;
  for (int i = 0; i < threads; ++i) {
    nodes.push_back(ServerNode::Start(options, i, threads, shared.get(), error));
    // No worker runs yet, so the nodes already started can simply be destroyed on this thread.
    if (!nodes.back()) {
      std::cerr << program << ": " << error << "\n";
      return 1;
    }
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
  // The port is read back from the node because option port 0 lets the system choose one.
  std::printf("egress-server listening on %s:%u\n", options.bind.c_str(),
              (lobby ? lobby : nodes[0])->Port());
  if (threads > 1) {
    std::printf("%d threads, ports %u..%u\n", threads, nodes.front()->Port(), nodes.back()->Port());
  }
  for (const auto& node : nodes) {
    std::string line = node->Describe();
    if (!line.empty() && (threads == 1 || shared == nullptr)) std::printf("%s\n", line.c_str());
  }
  std::fflush(stdout);

  // The first thread is this one: it also answers the signals and writes the status.
  std::atomic<bool> running{true};
  std::vector<std::thread> workers;
  // Starts at 1 because this thread ticks node 0. The index is captured by value, since the loop
  // changes it; the rest is by reference and outlives the workers, which are joined below.
  for (size_t i = 1; i < nodes.size(); ++i)
    workers.emplace_back([&, i] { nodes[i]->Run(running, clock); });
  double nextStatus = options.statusInterval > 0 ? Seconds() + options.statusInterval : -1;
  bool statusAsked = false;
  const double tick = options.config.tickMs / 1000.0;
  double nextTick = Seconds();
  while (!stopRequested) {
    bool periodic = nextStatus > 0 && Seconds() >= nextStatus;
    if (statusRequested || periodic) {
      statusRequested = 0;
      // The next time counts from the last due time, not from now, so a late pass does not shift
      // the schedule; a status asked for by signal does not move it either.
      if (periodic) nextStatus += options.statusInterval;
      for (auto& node : nodes)
        node->RequestStatus();
      if (lobby) lobby->RequestStatus();
      statusAsked = true;
    }
    if (lobby) lobby->Tick(clock);
    nodes[0]->Tick(clock);
    // Workers write their lines on their own ticks, so this may take several passes. The loop goes
    // on ticking meanwhile instead of waiting for them.
    if (statusAsked && (!lobby || lobby->StatusReady()) &&
        std::all_of(nodes.begin(), nodes.end(), [](const auto& n) { return n->StatusReady(); })) {
      std::vector<std::string> lines;
      for (auto& node : nodes)
        lines.push_back(node->Status());
      if (lobby) lines.push_back(lobby->Status());
      std::printf("status %s\n", MergeStatus(lines, nodes.size()).c_str());
      std::fflush(stdout);
      statusAsked = false;
    }
    // With a 5 ms tick due at 1.000, a pass that ends at 1.003 sleeps until 1.005. One that ends
    // at 1.020 goes on at once and counts from there, with no burst of ticks to catch up.
    nextTick = std::max(nextTick + tick, Seconds());
    SleepUntil(nextTick);
  }
  // A node's host belongs to its own thread, so Shutdown may touch it from here only once that
  // thread has ended.
  running = false;
  for (auto& w : workers)
    w.join();
  for (auto& node : nodes)
    node->Shutdown();
  // The shutdowns run one after another, each waiting up to about a second, so silent peers on
  // many nodes add up.
  if (lobby) lobby->Shutdown();
  std::printf("egress-server stopped\n");
  return 0;
}

}  // namespace egress::server
