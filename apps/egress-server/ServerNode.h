#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "apps/egress-server/NodeRole.h"
#include "apps/egress-server/ServerOptions.h"
#include "platform/room/EnetTransport.h"
#include "platform/roomdirectory/Directory.h"
#include "platform/roomdirectory/DirectoryMatchmaker.h"
#include "platform/roomdirectory/NodeAdmission.h"
#include "platform/roomdirectory/NodePublisher.h"
#include "platform/roomserver/RoomServer.h"

namespace egress::server {

// The monotonic clock in seconds, and a sleep until one of its moments.
double Seconds();
void SleepUntil(double seconds);

// A directory store that several threads share: the in-process directory of a server's
// threads (each thread a node) when no Redis is named.
class SharedStore : public roomdirectory::DirectoryStore {
 public:
  explicit SharedStore(std::function<double()> clock);
  ~SharedStore() override;
  bool Publish(const std::vector<std::pair<std::string, room::Bytes>>& values, int32_t ttlMs,
               const std::string& set, const std::string& member, std::string& error) override;
  bool Withdraw(const std::vector<std::string>& keys, const std::string& set,
                const std::string& member, std::string& error) override;
  bool Members(const std::string& set, std::vector<std::string>& out, std::string& error) override;
  bool GetMany(const std::vector<std::string>& keys, std::vector<std::optional<room::Bytes>>& out,
               std::string& error) override;
  bool SetIfAbsent(const std::string& key, const std::string& value, int32_t ttlMs,
                   std::string& holder, std::string& error) override;

 private:
  std::mutex mutex_;
  std::unique_ptr<roomdirectory::DirectoryStore> store_;
};

// One thread of egress-server: its own UDP host (its own port: a host holds 4095 links at
// most, and one thread's host is touched by that thread alone), its room server, and its
// place among the process's threads. With several threads each is a node of the
// in-process directory (or of Redis with --redis) and makes only the rooms placed on it;
// the threads' lobby, on the first thread beside that thread's own node, has the
// advertised port: its matchmaking places each new room on the least loaded thread and
// sends every client to the thread of its room. Everything of a room stays on its thread.
class ServerNode {
 public:
  // Listens on the port of the index (the options' port plus the index, plus one beside
  // the threads' lobby; any free port when the options' port is 0). `shared` is the
  // threads' directory, null for one thread or with --redis.
  static std::unique_ptr<ServerNode> Start(const ServerOptions& options, int index, int count,
                                           roomdirectory::DirectoryStore* shared,
                                           std::string& error);
  // The threads' lobby on the options' port: it holds no room, only the clients on their
  // way to one (and those in none), so its links are never taken by a thread's players.
  static std::unique_ptr<ServerNode> StartLobby(const ServerOptions& options,
                                                roomdirectory::DirectoryStore& shared,
                                                std::string& error);
  ~ServerNode();

  // Ticks until `running` turns false; `clock` is the process's.
  void Run(const std::atomic<bool>& running, const roomserver::RoomServer::Clock& clock);
  // One tick: the room server, the node's heartbeat, a status asked for.
  void Tick(const roomserver::RoomServer::Clock& clock);
  // Says goodbye to every peer and waits (a second at most) for the acknowledgements.
  void Shutdown();

  uint16_t Port() const { return transport_->Port(); }
  std::string Describe() const;
  // Asks the node's own thread for its status line; Status() has it once StatusReady().
  void RequestStatus() { statusWanted_ = true; }
  bool StatusReady() const { return !statusWanted_; }
  std::string Status();

 private:
  ServerNode() = default;
  // The host and the room server, on that port.
  static std::unique_ptr<ServerNode> Listen(const ServerOptions& options, uint16_t port,
                                            uint64_t seedOffset, std::string& error);

  int tickMs_ = 5;
  roomserver::ServerConfig config_;
  std::unique_ptr<room::EnetTransport> transport_;
  std::unique_ptr<roomserver::RoomServer> server_;
  std::unique_ptr<NodeRole> role_;  // with --redis
  std::unique_ptr<roomdirectory::Directory> directory_;
  std::unique_ptr<roomdirectory::NodePublisher> publisher_;
  std::unique_ptr<roomdirectory::DirectoryMatchmaker> matchmaker_;
  std::unique_ptr<roomdirectory::NodeAdmission> admission_;
  std::atomic<bool> statusWanted_{false};
  std::mutex statusMutex_;
  std::string status_;
};

// The status lines of several threads (and their lobby) as one: counts summed, bounds
// summed by name, the room lists joined, and "threads".
std::string MergeStatus(const std::vector<std::string>& lines, size_t threads);

}  // namespace egress::server
