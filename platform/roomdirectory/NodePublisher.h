#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/roomdirectory/Directory.h"
#include "platform/roomserver/RoomServer.h"

namespace egress::roomdirectory {

struct NodeSettings {
  std::string id;        // IsNodeId
  std::string address;   // where clients reach this node, "host:port"
  int32_t ttlMs = 5000;  // a node silent this long is gone from the directory [ms]
  // How often the node publishes itself and its rooms [s]; 0: a third of the time-to-live.
  double heartbeatSeconds = 0;
};

// A game node's heartbeat: every heartbeat it publishes its record (address, regions,
// load) and the listing of each of its rooms, each to expire after the time-to-live. A
// node that stops publishing (it died, or lost the directory) leaves the directory then.
class NodePublisher {
 public:
  NodePublisher(Directory& directory, const roomserver::RoomServer& server,
                const roomserver::ServerConfig& config, NodeSettings settings,
                std::function<void(const std::string&)> log = {});

  // Publishes when a heartbeat is due.
  void Tick(double now);
  // Publishes now.
  bool Publish(std::string& error);
  // Leaves the directory (a clean stop): its rooms are gone at once.
  void Withdraw();
  const NodeSettings& Settings() const { return settings_; }

 private:
  void Log(const std::string& line) const;

  Directory& directory_;
  const roomserver::RoomServer& server_;
  std::vector<std::string> regions_;
  int32_t maxUsers_;
  NodeSettings settings_;
  std::function<void(const std::string&)> log_;
  double next_ = 0;
  bool failing_ = false;
  bool published_ = false;
};

}  // namespace egress::roomdirectory
