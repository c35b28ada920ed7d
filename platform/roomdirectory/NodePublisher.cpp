/*
 * Publishes a snapshot of the server's load and rooms to the directory at each heartbeat. The
 * caller drives it through Tick with its own clock. Withdraw does not stop later heartbeats, so it
 * belongs after the last Tick.
 */
#include "platform/roomdirectory/NodePublisher.h"

#include "platform/room/Text.h"

namespace egress::roomdirectory {

NodePublisher::NodePublisher(Directory& directory, const roomserver::RoomServer& server,
                             const roomserver::ServerConfig& config, NodeSettings settings,
                             std::function<void(const std::string&)> log)
    : directory_(directory),
      server_(server),
      regions_(config.regions),
      maxUsers_(config.maxUsers),
      settings_(std::move(settings)),
      log_(std::move(log)) {
  // Three beats per time-to-live, so a missed one does not drop the node: 5000 ms gives about 1.67
  // s.
  if (settings_.heartbeatSeconds <= 0) settings_.heartbeatSeconds = settings_.ttlMs / 3000.0;
}

void NodePublisher::Log(const std::string& line) const {
  if (log_) log_(room::Printable(line));
}

bool NodePublisher::Publish(std::string& error) {
  roomserver::ServerStats stats = server_.Stats();
  NodeRecord node{settings_.id,
                  settings_.address,
                  regions_,
                  static_cast<int32_t>(std::min<size_t>(stats.players, MaxNodeCount)),
                  static_cast<int32_t>(std::min<size_t>(stats.connections, MaxNodeCount)),
                  static_cast<int32_t>(std::min<size_t>(stats.rooms, MaxNodeCount)),
                  std::max(maxUsers_, 1)};
  NodeRooms rooms;
  server_.Rooms().ForEach([&](const roomserver::Room& r) {
    // A longer list would exceed the decoder's limit and lose the listing of every room.
    if (rooms.rooms.size() < MaxNodeRooms) {
      rooms.rooms.push_back(
          ListingOf(r.Region(), r.Name(), r.Options(), r.ActiveCount(), r.SlotCount()));
    }
  });
  return directory_.Publish(node, rooms, settings_.ttlMs, error);
}

void NodePublisher::Tick(double now) {
  if (now < next_) return;
  // Set before publishing, so a failure is retried at the next heartbeat, not at each Tick.
  next_ = now + settings_.heartbeatSeconds;
  std::string error;
  bool ok = Publish(error);
  // Logs changes only: success, failure, failure, success gives three lines.
  if (!ok && !failing_) Log("directory: node " + settings_.id + " cannot publish: " + error);
  if (ok && (failing_ || !published_)) {
    Log("directory: node " + settings_.id + " at " + settings_.address + " published");
  }
  failing_ = !ok;
  published_ = published_ || ok;
}

void NodePublisher::Withdraw() {
  std::string error;
  // If this fails, the records remain until their time-to-live ends.
  if (!directory_.Withdraw(settings_.id, error)) {
    Log("directory: node " + settings_.id + " cannot withdraw: " + error);
  }
}

}  // namespace egress::roomdirectory
