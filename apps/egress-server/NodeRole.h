#pragma once

#include <functional>
#include <memory>
#include <string>

#include "apps/egress-server/ServerOptions.h"
#include "platform/roomdirectory/Directory.h"
#include "platform/roomdirectory/DirectoryMatchmaker.h"
#include "platform/roomdirectory/NodeAdmission.h"
#include "platform/roomdirectory/NodePublisher.h"
#include "platform/roomserver/RoomServer.h"

namespace egress::server {

// What one egress-server process is among several (--role, --redis): a lobby places each
// matchmaking request by the directory and sends the client on; a game node publishes
// itself and its rooms there with a heartbeat; "all" is both. Without --redis there is
// none of it and one process serves everything.
class NodeRole {
 public:
  // nullptr with `error` when the directory cannot be reached; nullptr without an error
  // when the options ask for no directory.
  static std::unique_ptr<NodeRole> Start(const ServerOptions& options,
                                         roomserver::RoomServer& server, uint16_t port,
                                         std::string& error);
  ~NodeRole();

  // Publishes the node when its heartbeat is due.
  void Tick(double now);
  // A clean stop: the node leaves the directory at once.
  void Stop();
  // One line for the operator: the role, the node, the directory.
  std::string Describe() const;

 private:
  NodeRole() = default;

  std::string role_;
  std::string redis_;
  std::unique_ptr<roomdirectory::DirectoryStore> store_;
  std::unique_ptr<roomdirectory::Directory> directory_;
  std::unique_ptr<roomdirectory::DirectoryMatchmaker> matchmaker_;
  std::unique_ptr<roomdirectory::NodeAdmission> admission_;  // a game node's
  std::unique_ptr<roomdirectory::NodePublisher> publisher_;
  roomserver::RoomServer* server_ = nullptr;
};

}  // namespace egress::server
