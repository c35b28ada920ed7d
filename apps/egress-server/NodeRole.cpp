/*
 * Joins one room server to a directory kept on Redis. Start connects the store, builds the
 * directory on it, publishes the node unless it is a pure lobby, and then gives the server a
 * placer: an admission check for a game node, a matchmaker otherwise. Tick keeps the published
 * entry alive and Stop withdraws it. The server holds the placer by plain pointer, so it must
 * outlive this object.
 */
#include "apps/egress-server/NodeRole.h"

#include <random>

#include "platform/roomdirectory/RedisStore.h"

namespace egress::server {

namespace {

constexpr int32_t RedisTimeoutMs = 500;

std::string RandomNodeId() {
  static const char* hex = "0123456789abcdef";
  std::random_device random;
  std::string id = "node-";
  // The mask keeps the low four bits, an index from 0 to 15, so eight digits carry 32 random bits.
  for (int i = 0; i < 8; ++i)
    id.push_back(hex[random() & 15]);
  return id;
}

}  // namespace

std::unique_ptr<NodeRole> NodeRole::Start(const ServerOptions& options,
                                          roomserver::RoomServer& server, uint16_t port,
                                          std::string& error) {
  // The error stays untouched here. The caller tells this null from a failure by an empty error,
  // so it must pass in an empty string.
  if (options.redis.empty()) return nullptr;
  std::unique_ptr<NodeRole> role(new NodeRole());
  role->role_ = options.role;
  role->redis_ = options.redis;
  role->server_ = &server;
  role->store_ = roomdirectory::ConnectRedis(options.redis, RedisTimeoutMs, error);
  if (!role->store_) return nullptr;
  role->directory_ = std::make_unique<roomdirectory::Directory>(*role->store_);
  const auto& log = options.config.log;
  std::string id = options.nodeId.empty() ? RandomNodeId() : options.nodeId;
  if (options.role != "lobby") {
    roomdirectory::NodeSettings node;
    node.id = id;
    node.address = options.nodeAddress.empty() ? options.bind + ":" + std::to_string(port)
                                               : options.nodeAddress;
    node.ttlMs = options.nodeTtlMs;
    role->publisher_ = std::make_unique<roomdirectory::NodePublisher>(*role->directory_, server,
                                                                      options.config, node, log);
    // The first publish happens at once, so a node that cannot register fails at start and not at
    // a later heartbeat.
    if (!role->publisher_->Publish(error)) return nullptr;
  }
  if (options.role == "game") {
    // A client that comes here without the lobby makes no room the lobby did not place.
    role->admission_ =
        std::make_unique<roomdirectory::NodeAdmission>(*role->directory_, id, server);
    server.SetPlacer(role->admission_.get());
  } else {
    roomdirectory::MatchmakerSettings placing;
    // A pure lobby leaves selfNode unset, since it publishes no node of its own.
    if (options.role == "all") placing.selfNode = id;
    // A room placed on a node counts until that node's next heartbeat shows it.
    placing.promiseSeconds = std::max(1.0, 2.0 * options.nodeTtlMs / 3000.0);
    role->matchmaker_ =
        std::make_unique<roomdirectory::DirectoryMatchmaker>(*role->directory_, placing, log);
    server.SetPlacer(role->matchmaker_.get());
  }
  return role;
}

NodeRole::~NodeRole() {
  // The placer dies with this object, so the server must let go of it first. This also covers a
  // start that fails halfway.
  if (server_) server_->SetPlacer(nullptr);
}

void NodeRole::Tick(double now) {
  if (publisher_) publisher_->Tick(now);
}

void NodeRole::Stop() {
  if (publisher_) publisher_->Withdraw();
}

std::string NodeRole::Describe() const {
  std::string line = role_ + " node";
  if (publisher_) {
    line += " " + publisher_->Settings().id + " at " + publisher_->Settings().address;
  }
  return line + ", directory on Redis at " + redis_;
}

}  // namespace egress::server
