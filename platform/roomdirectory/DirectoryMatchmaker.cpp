/*
 * Picks the game node for each request to create or join a room, from a cached read of the
 * directory. Since nodes publish with a delay, each placement is also kept for a while as a
 * promise, and lookups and node loads combine the two. Place refreshes the view, drops promises
 * that ran out and then dispatches on the request type; every successful placement ends in SendTo,
 * which records the promise. The load table and the random-join index are derived from the view
 * and the promises and must be updated whenever either changes.
 */
#include "platform/roomdirectory/DirectoryMatchmaker.h"

#include <algorithm>

#include "platform/room/Text.h"
#include "platform/roomserver/Lobby.h"

namespace egress::roomdirectory {

using room::ErrorCode;
using roomserver::Placement;

namespace {

bool Serves(const NodeRecord& node, const std::string& region) {
  return std::find(node.regions.begin(), node.regions.end(), region) != node.regions.end();
}

}  // namespace

// A non-zero seed makes the generated room names repeatable; zero draws one from the system.
DirectoryMatchmaker::DirectoryMatchmaker(Directory& directory, MatchmakerSettings settings,
                                         std::function<void(const std::string&)> log, uint64_t seed)
    : directory_(directory),
      settings_(std::move(settings)),
      log_(std::move(log)),
      rng_(seed != 0 ? seed : std::random_device{}()) {}

void DirectoryMatchmaker::Log(const std::string& line) const {
  if (log_) log_(room::Printable(line));
}

bool DirectoryMatchmaker::Refresh(double now, std::string& error) {
  // A failed read does not move lastRead_, so the next request tries the store again.
  if (read_ && now - lastRead_ < settings_.refreshSeconds) return true;
  DirectoryView view;
  if (!directory_.Read(view, error)) return false;
  for (const auto& fault : view.faults) {
    // The set remembers each fault text, so a record that stays damaged is logged once and not at
    // every refresh.
    if (faultsLogged_.insert(fault).second) Log("directory: record left out: " + fault);
  }
  view_ = std::move(view);
  read_ = true;
  lastRead_ = now;
  Index();
  return true;
}

// Rebuilds everything derived from view_. The order matters: listings come first because the
// promise counts are measured against them, and the random-join index comes last because it looks
// rooms up through both.
void DirectoryMatchmaker::Index() {
  listed_.clear();
  load_.clear();
  for (size_t n = 0; n < view_.nodes.size(); ++n) {
    const DirectoryNode& node = view_.nodes[n];
    for (size_t r = 0; r < node.rooms.size(); ++r) {
      const RoomListing& room = node.rooms[r];
      // Stores positions into view_.nodes, valid until the view is replaced. If two nodes list the
      // same room, emplace keeps the first, though the places of both still count as load.
      listed_.emplace(RoomKey{room.region, room.name}, std::pair{n, r});
      load_[{node.node.id, room.region}] += room.places;
    }
  }
  // load_ was just cleared, so the old counts must not be subtracted first.
  for (auto& [key, promise] : promises_)
    Count(key, promise, +1);
  open_.clear();
  order_.clear();
  nextOrder_ = 0;
  for (const auto& node : view_.nodes) {
    for (const auto& room : node.rooms)
      Reindex({room.region, room.name});
  }
  for (const auto& [key, promise] : promises_)
    Reindex(key);
}

void DirectoryMatchmaker::Reindex(const RoomKey& key) {
  auto& index = open_[key.first];
  auto located = FindRoom(key.first, key.second);
  if (!located) return index.Remove(key.second);
  // A room already known keeps its number, so a change in its places does not alter its position
  // among equally full rooms.
  int64_t order = order_.try_emplace(key, nextOrder_++).first->second;
  const RoomListing& l = located->listing;
  // The fuller room gets the lower rank: 3 places give -3 * 2^40 + order, 2 places give -2 * 2^40
  // + order. The order number decides between equally full rooms as long as it stays below 2^40.
  index.Put(key.second, -(int64_t(l.places) << 40) + order, l.options, l.options.customProperties,
            l.places);
}

// The queue is sorted by expiry because each promise lasts the same time, so checking the front is
// enough. With 10 s promises made at 0 and renewed at 4, the entry for 10 finds `until` at 14 and
// is just popped; the entry for 14 removes the promise.
void DirectoryMatchmaker::ExpirePromises(double now) {
  while (!promiseOrder_.empty() && now >= promiseOrder_.front().first) {
    auto it = promises_.find(promiseOrder_.front().second);
    // A promise made again since runs out later, with its own entry.
    if (it != promises_.end() && now >= it->second.until) {
      // Copied because erase destroys the key inside the map. The count is taken back while the
      // promise still exists, and the reindex runs once lookups no longer see it.
      RoomKey key = it->first;
      Count(key, it->second, -1);
      promises_.erase(it);
      Reindex(key);
    }
    promiseOrder_.pop_front();
  }
}

// The returned pointers lead into view_ and hold until the next refresh.
const RoomListing* DirectoryMatchmaker::Listed(const RoomKey& key, const NodeRecord** node) const {
  auto it = listed_.find(key);
  if (it == listed_.end()) return nullptr;
  const DirectoryNode& n = view_.nodes[it->second.first];
  if (node) *node = &n.node;
  return &n.rooms[it->second.second];
}

// The places a promise adds beyond what the directory already reports: a promise of 5 against a
// listing of 3 counts 2, and once the listing reaches 5 it counts 0.
int32_t DirectoryMatchmaker::Counted(const RoomKey& key, const Promise& promise) const {
  const NodeRecord* node = nullptr;
  const RoomListing* listing = Listed(key, &node);
  if (!listing) return promise.listing.places;
  // Listed by another node: the directory's listing is the room, the promise is stale.
  if (node->id != promise.node) return 0;
  return std::max(0, promise.listing.places - listing->places);
}

// Adding stores the amount in the promise and removing subtracts that stored amount, so load_ gets
// back exactly what was added. Removal must therefore come before the promise is overwritten or
// erased.
void DirectoryMatchmaker::Count(const RoomKey& key, Promise& promise, int sign) {
  if (sign > 0) promise.counted = Counted(key, promise);
  load_[{promise.node, key.first}] += sign * promise.counted;
}

const NodeRecord* DirectoryMatchmaker::NodeById(const std::string& id) const {
  for (const auto& n : view_.nodes) {
    if (n.node.id == id) return &n.node;
  }
  return nullptr;
}

std::optional<DirectoryMatchmaker::Located> DirectoryMatchmaker::FindRoom(const std::string& region,
                                                                          const std::string& name) {
  RoomKey key{region, name};
  auto promise = promises_.find(key);
  const NodeRecord* node = nullptr;
  if (const RoomListing* listing = Listed(key, &node)) {
    Located located{node, *listing};
    if (promise != promises_.end() && promise->second.node == node->id) {
      // The larger number, not the sum, because the listing may already include promised players:
      // 3 listed and 4 promised make 4.
      located.listing.places = std::max(listing->places, promise->second.listing.places);
      located.listing.players = std::max(listing->players, promise->second.listing.players);
    }
    return located;
  }
  // A room placed here that its node does not list yet.
  if (promise == promises_.end()) return std::nullopt;
  node = NodeById(promise->second.node);
  // The promised node has left the directory, so the room counts as absent.
  if (!node) return std::nullopt;
  return Located{node, promise->second.listing};
}

// The node with the smallest share of its places taken, counting what was placed on it.
const NodeRecord* DirectoryMatchmaker::LeastLoaded(const std::string& region) {
  const NodeRecord* best = nullptr;
  double bestLoad = 0;
  for (const auto& n : view_.nodes) {
    if (!Serves(n.node, region)) continue;
    auto placed = load_.find({n.node.id, region});
    // Reported connections and counted places can cover the same players, so the larger one is
    // used.
    double taken =
        std::max<double>(placed == load_.end() ? 0 : double(placed->second), n.node.connections);
    // Also keeps a node with maxUsers 0 out of the division below.
    if (taken >= n.node.maxUsers) continue;
    double load = taken / n.node.maxUsers;
    // 30 of 100 (0.3) beats 20 of 50 (0.4); on a tie the earlier node in the view stays.
    if (!best || load < bestLoad) best = &n.node, bestLoad = load;
  }
  return best;
}

// Books one more player into the room and answers where to go. The listing passed in already
// includes earlier promises when it comes from FindRoom, so two joins to a room listed with 3
// places promise 4 and then 5.
Placement DirectoryMatchmaker::SendTo(const NodeRecord& node, RoomListing listing, double now) {
  listing.places++;
  listing.players++;
  RoomKey key{listing.region, listing.name};
  auto it = promises_.find(key);
  // Takes back the old promise's share before the assignment below wipes its stored count.
  if (it != promises_.end()) Count(key, it->second, -1);
  Promise& promise = promises_[key];
  promise = Promise{node.id, listing, now + settings_.promiseSeconds, 0};
  Count(key, promise, +1);
  Reindex(key);
  promiseOrder_.emplace_back(promise.until, std::move(key));
  Placement p;
  p.kind = node.id == settings_.selfNode ? Placement::Kind::Here : Placement::Kind::Redirect;
  p.address = node.address;
  p.roomName = listing.name;
  return p;
}

Placement DirectoryMatchmaker::Create(const std::string& region, std::string name,
                                      const room::RoomOptions& options, bool orJoin, double now) {
  static const char* hex = "0123456789abcdef";
  // Without a name, 12 random hex digits are drawn until no known room in the region has them.
  while (name.empty()) {
    for (int i = 0; i < 12; ++i)
      name.push_back(hex[rng_() & 15]);
    if (FindRoom(region, name)) name.clear();
  }
  if (auto existing = FindRoom(region, name)) {
    if (orJoin) return SendTo(*existing->node, existing->listing, now);
    return Placement::Refused(ErrorCode::RoomExists, "room " + name + " exists");
  }
  const NodeRecord* node = LeastLoaded(region);
  if (!node)
    return Placement::Refused(ErrorCode::Unavailable,
                              "no game node takes rooms of region " + region);
  std::string holder, error;
  // The view may be out of date, so the claim in the store decides between lobbies that create the
  // same name at once.
  if (!directory_.Claim(region, name, node->id, settings_.claimTtlMs, holder, error)) {
    return Placement::Refused(ErrorCode::Unavailable,
                              "the room directory cannot be written: " + error);
  }
  if (holder != node->id) {
    // Another lobby placed this name a moment ago: the room is (or will be) on its node.
    const NodeRecord* other = NodeById(holder);
    // A join can follow the winner's choice of node if that node is in the view; a plain create
    // must fail, as the name is taken.
    if (!orJoin || !other)
      return Placement::Refused(ErrorCode::RoomExists, "room " + name + " exists");
    node = other;
  }
  // Starts from zero places and players; SendTo adds the one who asked.
  return SendTo(*node, ListingOf(region, name, options, 0, 0), now);
}

Placement DirectoryMatchmaker::Join(const std::string& region, const std::string& name,
                                    double now) {
  auto room = FindRoom(region, name);
  if (!room) return Placement::Refused(ErrorCode::RoomNotFound, "room " + name + " does not exist");
  return SendTo(*room->node, room->listing, now);
}

// The fullest room that suits, so that rooms fill before new ones start.
Placement DirectoryMatchmaker::JoinRandom(const std::string& region, const room::JoinRandomRoom& m,
                                          double now) {
  auto index = open_.find(region);
  std::optional<Located> found;
  if (index != open_.end()) {
    index->second.Find(m.expected, m.expectedMaxPlayers, [&](const std::string& name) {
      auto room = FindRoom(region, name);
      // Each candidate from the index is checked again against the merged listing, and returning
      // false moves the search on.
      if (!room || !roomserver::SuitsRandomJoin(
                       room->listing.options, room->listing.options.customProperties,
                       room->listing.places, m.expected, m.expectedMaxPlayers)) {
        return false;
      }
      found = std::move(room);
      return true;
    });
  }
  if (!found) return Placement::Refused(ErrorCode::NoMatchFound, "no match found");
  // Done after the search has ended, because SendTo changes the index being searched.
  return SendTo(*found->node, std::move(found->listing), now);
}

Placement DirectoryMatchmaker::Place(const std::string& region, const room::ToServer& request,
                                     double now) {
  std::string error;
  if (!Refresh(now, error)) {
    // The store's error text goes to the log; the client gets a general message.
    Log("directory: cannot read it: " + error);
    return Placement::Refused(ErrorCode::Unavailable, "the room directory cannot be read");
  }
  ExpirePromises(now);
  return std::visit(
      [&](const auto& m) -> Placement {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, room::CreateRoom>) {
          return Create(region, m.name, m.options, false, now);
        } else if constexpr (std::is_same_v<M, room::JoinOrCreateRoom>) {
          return Create(region, m.name, m.options, true, now);
        } else if constexpr (std::is_same_v<M, room::JoinRoom>) {
          return Join(region, m.name, now);
        } else if constexpr (std::is_same_v<M, room::JoinRandomRoom>) {
          return JoinRandom(region, m, now);
        } else {
          // Requests that do not concern placement get a default Placement.
          return Placement{};
        }
      },
      request);
}

}  // namespace egress::roomdirectory
