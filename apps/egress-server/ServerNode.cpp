/*
 * Builds and runs the server's nodes, each a UDP host with a room server on top. Listen makes that
 * pair; StartLobby adds a matchmaker over the threads' shared store, and Start adds a Redis role
 * or an entry in that store. Tick then serves the rooms, renews the entries and writes a status
 * line if one was asked for. Only the store, the status line and its flag are used across threads;
 * the first two sit behind mutexes and the flag is atomic.
 */
#include "apps/egress-server/ServerNode.h"

#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/roomdirectory/MemoryStore.h"

namespace egress::server {

namespace {

// The in-process directory is memory: its heartbeat is cheap, so the threads' counts that
// matchmaking reads are never older than this [s].
constexpr double ThreadHeartbeatSeconds = 0.1;
// Thirty heartbeats of 0.1 s fit into this time, so a thread held up for a few of them keeps its
// entry.
constexpr int32_t ThreadTtlMs = 3000;

// "host:port" with another port.
std::string WithPort(const std::string& address, uint16_t port) {
  // The last colon counts: "host:7000" with port 7002 becomes "host:7002", and a plain "host" gets
  // the port appended.
  auto colon = address.rfind(':');
  return (colon == std::string::npos ? address : address.substr(0, colon)) + ":" +
         std::to_string(port);
}

}  // namespace

// Steady time does not jump when the system's date is set. Its zero is arbitrary, so only
// differences, or a moment passed to SleepUntil, mean anything.
double Seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Takes a moment of the clock that Seconds reads; one already past returns at once.
void SleepUntil(double seconds) {
  using namespace std::chrono;
  std::this_thread::sleep_until(
      steady_clock::time_point(duration_cast<steady_clock::duration>(duration<double>(seconds))));
}

SharedStore::SharedStore(std::function<double()> clock)
    : store_(std::make_unique<roomdirectory::MemoryStore>(std::move(clock))) {}

SharedStore::~SharedStore() = default;

// Each call on the inner store holds the one mutex from start to end, so a reader cannot meet a
// half-written entry.
bool SharedStore::Publish(const std::vector<std::pair<std::string, room::Bytes>>& values,
                          int32_t ttlMs, const std::string& set, const std::string& member,
                          std::string& error) {
  std::lock_guard lock(mutex_);
  return store_->Publish(values, ttlMs, set, member, error);
}

bool SharedStore::Withdraw(const std::vector<std::string>& keys, const std::string& set,
                           const std::string& member, std::string& error) {
  std::lock_guard lock(mutex_);
  return store_->Withdraw(keys, set, member, error);
}

bool SharedStore::Members(const std::string& set, std::vector<std::string>& out,
                          std::string& error) {
  std::lock_guard lock(mutex_);
  return store_->Members(set, out, error);
}

bool SharedStore::GetMany(const std::vector<std::string>& keys,
                          std::vector<std::optional<room::Bytes>>& out, std::string& error) {
  std::lock_guard lock(mutex_);
  return store_->GetMany(keys, out, error);
}

// The lock spans both the look and the write, so two threads cannot both find the same key free.
bool SharedStore::SetIfAbsent(const std::string& key, const std::string& value, int32_t ttlMs,
                              std::string& holder, std::string& error) {
  std::lock_guard lock(mutex_);
  return store_->SetIfAbsent(key, value, ttlMs, holder, error);
}

std::unique_ptr<ServerNode> ServerNode::Listen(const ServerOptions& options, uint16_t port,
                                               uint64_t seedOffset, std::string& error) {
  const roomserver::ServerConfig& c = options.config;
  room::ListenLimits limits{c.maxPendingPerAddress, c.maxPendingConnections,
                            c.maxConnectionsPerAddress, c.handshakeTimeoutMs};
  // Slots for every user, every half-open handshake and links on their way in or out.
  size_t slots = std::min<size_t>(size_t(c.maxUsers) + c.maxPendingConnections + 64, 4095);
  std::unique_ptr<ServerNode> node(new ServerNode());
  node->tickMs_ = c.tickMs;
  // With 1000 users and 100 pending handshakes the host gets 1000 + 100 + 64 = 1164 slots; 4000
  // users would need 4164 and get 4095.
  node->transport_ = room::EnetTransport::Listen(options.bind, port, slots, error, limits);
  if (!node->transport_) return nullptr;
  node->config_ = c;
  // Each thread gets a seed of its own: 42 gives 42 for the lobby and 43 and 44 for the first two
  // threads beside it. A zero seed stays zero.
  if (node->config_.seed != 0) node->config_.seed += seedOffset;
  node->server_ = std::make_unique<roomserver::RoomServer>(node->config_, *node->transport_);
  return node;
}

std::unique_ptr<ServerNode> ServerNode::StartLobby(const ServerOptions& options,
                                                   roomdirectory::DirectoryStore& shared,
                                                   std::string& error) {
  std::unique_ptr<ServerNode> node = Listen(options, options.port, 0, error);
  if (!node) return nullptr;
  node->directory_ = std::make_unique<roomdirectory::Directory>(shared);
  roomdirectory::MatchmakerSettings placing;  // no node of its own: every room is elsewhere
  // That is a refresh every 0.05 s, twice per heartbeat, and a promise of 1 s, which spans ten
  // heartbeats.
  placing.refreshSeconds = ThreadHeartbeatSeconds / 2;
  placing.promiseSeconds = 10 * ThreadHeartbeatSeconds;
  node->matchmaker_ = std::make_unique<roomdirectory::DirectoryMatchmaker>(
      *node->directory_, placing, node->config_.log, node->config_.seed);
  node->server_->SetPlacer(node->matchmaker_.get());
  return node;
}

std::unique_ptr<ServerNode> ServerNode::Start(const ServerOptions& options, int index, int count,
                                              roomdirectory::DirectoryStore* shared,
                                              std::string& error) {
  // Beside the threads' own lobby, the threads take the ports after its port.
  int offset = shared ? index + 1 : index;
  // With port 7000 and a lobby, the lobby has 7000 and the threads 7001, 7002 and on; without a
  // lobby the first thread has 7000. Port 0 stays 0 for each, as adding the offset would ask for a
  // fixed low port.
  uint16_t port = options.port == 0 ? 0 : uint16_t(options.port + offset);
  std::unique_ptr<ServerNode> node = Listen(options, port, uint64_t(offset), error);
  if (!node) return nullptr;
  ServerOptions mine = options;
  if (count > 1) {
    // Threads must not share one entry in the directory, so the id "a" becomes "a-t0", "a-t1" and
    // so on, and each address carries the port its node really listens on.
    if (!mine.nodeId.empty()) mine.nodeId += "-t" + std::to_string(index);
    if (!mine.nodeAddress.empty()) mine.nodeAddress = WithPort(mine.nodeAddress, node->Port());
    // Only the first thread is a lobby: a client sent on to another is served there.
    if (index > 0 && mine.role == "all") mine.role = "game";
  }
  node->role_ = NodeRole::Start(mine, *node->server_, node->Port(), error);
  // A null role alone is no failure: without Redis there is none. Only a filled error tells the
  // two apart.
  if (!node->role_ && !error.empty()) return nullptr;
  if (!shared) return node;

  // A node of the threads' own directory: it publishes itself and its rooms, and makes
  // only the rooms the threads' lobby placed on it.
  std::string id = "thread-" + std::to_string(index);
  node->directory_ = std::make_unique<roomdirectory::Directory>(*shared);
  roomdirectory::NodeSettings settings;
  settings.id = id;
  settings.address =
      mine.nodeAddress.empty() ? WithPort(options.bind, node->Port()) : mine.nodeAddress;
  settings.ttlMs = ThreadTtlMs;
  settings.heartbeatSeconds = ThreadHeartbeatSeconds;
  node->publisher_ = std::make_unique<roomdirectory::NodePublisher>(
      *node->directory_, *node->server_, node->config_, settings, node->config_.log);
  // Publishing before the return puts every thread in the directory before the main loop first
  // ticks the lobby.
  if (!node->publisher_->Publish(error)) return nullptr;
  node->admission_ =
      std::make_unique<roomdirectory::NodeAdmission>(*node->directory_, id, *node->server_);
  node->server_->SetPlacer(node->admission_.get());
  return node;
}

ServerNode::~ServerNode() {
  // The placers are declared after the server and so are destroyed before it; without this the
  // server would still point at a dead one.
  if (server_) server_->SetPlacer(nullptr);
}

void ServerNode::Tick(const roomserver::RoomServer::Clock& clock) {
  server_->Service(clock);
  if (role_) role_->Tick(clock());
  if (publisher_) publisher_->Tick(clock());
  // The line is stored before the flag is cleared, so whoever sees StatusReady finds the new line
  // in Status. Several requests before one tick give one line.
  if (statusWanted_) {
    std::string line = server_->StatusJson();
    std::lock_guard lock(statusMutex_);
    status_ = std::move(line);
    statusWanted_ = false;
  }
}

void ServerNode::Run(const std::atomic<bool>& running, const roomserver::RoomServer::Clock& clock) {
  // The transport is read and flushed once a tick: what arrives in between waits in the
  // socket, so each peer's replies and acknowledgements of one tick go out together.
  double next = Seconds();
  while (running) {
    Tick(clock);
    // A late tick is not made up for: the next one starts at once and the schedule goes on from
    // there.
    next = std::max(next + tickMs_ / 1000.0, Seconds());
    SleepUntil(next);
  }
}

// The node leaves the directories before its peers are told, so that no new room is placed on it
// while it closes. The node's own thread must have ended, or be the caller.
void ServerNode::Shutdown() {
  if (role_) role_->Stop();
  if (publisher_) publisher_->Withdraw();
  server_->Shutdown("the server is shutting down");
  // The goodbyes go out before the socket closes: wait (a second at most) until every
  // peer has acknowledged its disconnect.
  for (double end = Seconds() + 1.0; transport_->Closing() > 0 && Seconds() < end;) {
    // The events are polled only to be dropped; taking them in is what lets the host see the
    // acknowledgements.
    transport_->Wait(5);
    while (transport_->Poll()) {
    }
  }
}

std::string ServerNode::Describe() const {
  // Empty for the threads' lobby and for a single server without Redis, which have neither a role
  // nor a publisher.
  if (role_) return role_->Describe();
  if (publisher_) return publisher_->Settings().id + " at " + publisher_->Settings().address;
  return {};
}

std::string ServerNode::Status() {
  std::lock_guard lock(statusMutex_);
  return status_;
}

std::string MergeStatus(const std::vector<std::string>& lines, size_t threads) {
  // A single line passes through unchanged, without a "threads" entry.
  if (lines.size() == 1) return lines[0];
  nlohmann::json all = {{"bounds", nlohmann::json::object()}};
  nlohmann::json rooms = nlohmann::json::array();
  for (const std::string& line : lines) {
    // Exceptions are off, so a line that does not parse comes back as a discarded value, which is
    // no object and is skipped.
    nlohmann::json one = nlohmann::json::parse(line, nullptr, false);
    if (!one.is_object()) continue;
    for (const auto& [key, value] : one.items()) {
      if (key == "roomList") {
        for (const auto& r : value)
          rooms.push_back(r);
      } else if (key == "bounds") {
        // Bounds {"a": 2} and {"a": 3, "b": 1} give {"a": 5, "b": 1}; a name seen for the first
        // time starts from 0.
        for (const auto& [bound, hits] : value.items())
          all["bounds"][bound] = all["bounds"].value(bound, uint64_t(0)) + hits.get<uint64_t>();
      } else if (value.is_number()) {
        // Only numbers are summed; text or flags under other keys do not reach the result.
        all[key] = all.value(key, uint64_t(0)) + value.get<uint64_t>();
      }
    }
  }
  // Set after the loop, so no summed value can replace it. The lobby's line is not counted: four
  // threads and a lobby give five lines and "threads" 4.
  all["threads"] = threads;
  all["roomList"] = rooms;
  // Bytes that are not valid UTF-8 are replaced; by default dump would throw on them. The indent
  // of -1 keeps it all on one line.
  return all.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace egress::server
