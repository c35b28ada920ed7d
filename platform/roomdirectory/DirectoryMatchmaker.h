#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/roomdirectory/Directory.h"
#include "platform/roomserver/Placement.h"
#include "platform/roomserver/RandomJoinIndex.h"

namespace egress::roomdirectory {

struct MatchmakerSettings {
  // This process's own node id when it serves rooms too (role "all"); empty for a lobby
  // that serves none. A request placed on it is served here, with no redirect.
  std::string selfNode;
  double refreshSeconds = 0.1;  // the directory is read at most this often [s]
  // How long a placement counts before the node's own listing shows it [s]: a room just
  // created, a place just promised.
  double promiseSeconds = 3;
  int32_t claimTtlMs = 10000;  // a named room's claim, while the client goes to its node
};

// The lobby of several nodes: it places each matchmaking request by the directory. A join
// (by name, random or join-or-create) goes to the node that lists the room; a new room
// goes to the least loaded node that serves the region, its name claimed for that node.
// What it placed counts at once, before the nodes publish it, so that clients asking one
// after another fill a room instead of each making one.
class DirectoryMatchmaker : public roomserver::RoomPlacer {
 public:
  DirectoryMatchmaker(Directory& directory, MatchmakerSettings settings,
                      std::function<void(const std::string&)> log = {}, uint64_t seed = 0);

  roomserver::Placement Place(const std::string& region, const room::ToServer& request,
                              double now) override;

 private:
  struct Located {
    const NodeRecord* node = nullptr;
    RoomListing listing;
  };
  using RoomKey = std::pair<std::string, std::string>;  // region, name
  // A placement the directory may not show yet.
  struct Promise {
    std::string node;
    RoomListing listing;  // as the lobby counts it
    double until = 0;
    int32_t counted = 0;  // places it adds to its node's load beyond what the node lists
  };

  bool Refresh(double now, std::string& error);
  // Indexes what was read: each room by its name, each node's places by region. A lobby
  // places thousands of requests a second over thousands of rooms: a request looks up
  // its room and its node's load instead of walking every room.
  void Index();
  // Promises whose time is up stop counting.
  void ExpirePromises(double now);
  // Lists the room for random joins as the lobby counts it now (or takes it out): the
  // fullest first, then in the directory's order.
  void Reindex(const RoomKey& key);
  // The room as the directory lists it (the first node that lists it), null when none does.
  const RoomListing* Listed(const RoomKey& key, const NodeRecord** node) const;
  // The places a promise adds to its node's load beyond the node's own listing.
  int32_t Counted(const RoomKey& key, const Promise& promise) const;
  void Count(const RoomKey& key, Promise& promise, int sign);
  std::optional<Located> FindRoom(const std::string& region, const std::string& name);
  const NodeRecord* NodeById(const std::string& id) const;
  const NodeRecord* LeastLoaded(const std::string& region);

  roomserver::Placement Create(const std::string& region, std::string name,
                               const room::RoomOptions& options, bool orJoin, double now);
  roomserver::Placement Join(const std::string& region, const std::string& name, double now);
  roomserver::Placement JoinRandom(const std::string& region, const room::JoinRandomRoom& m,
                                   double now);
  // Sends the client to the room on the node, counting its place there.
  roomserver::Placement SendTo(const NodeRecord& node, RoomListing listing, double now);
  void Log(const std::string& line) const;

  Directory& directory_;
  MatchmakerSettings settings_;
  std::function<void(const std::string&)> log_;
  std::mt19937_64 rng_;
  DirectoryView view_;
  bool read_ = false;
  double lastRead_ = 0;
  std::set<std::string> faultsLogged_;
  std::map<RoomKey, Promise> promises_;
  std::deque<std::pair<double, RoomKey>> promiseOrder_;  // by the time each runs out
  std::map<RoomKey, std::pair<size_t, size_t>> listed_;  // node and room in view_
  std::map<RoomKey, int64_t> load_;  // node id and region: places listed and promised
  std::map<std::string, roomserver::RandomJoinIndex<std::string>> open_;  // by region, name
  std::map<RoomKey, int64_t> order_;  // each room's place in the directory's order
  int64_t nextOrder_ = 0;
};

}  // namespace egress::roomdirectory
