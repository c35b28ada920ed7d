#include "platform/roomdirectory/DirectoryMatchmaker.h"

#include <algorithm>

#include "platform/room/Text.h"
#include "platform/roomserver/Lobby.h"

namespace egress::roomdirectory {

using room::ErrorCode;
using roomserver::Placement;

namespace {

Placement Refuse(ErrorCode code, std::string why) {
  Placement p;
  p.kind = Placement::Kind::Refuse;
  p.code = code;
  p.why = std::move(why);
  return p;
}

bool Serves(const NodeRecord& node, const std::string& region) {
  return std::find(node.regions.begin(), node.regions.end(), region) != node.regions.end();
}

}  // namespace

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
  if (read_ && now - lastRead_ < settings_.refreshSeconds) return true;
  DirectoryView view;
  if (!directory_.Read(view, error)) return false;
  for (const auto& fault : view.faults) {
    if (faultsLogged_.insert(fault).second) Log("directory: record left out: " + fault);
  }
  view_ = std::move(view);
  read_ = true;
  lastRead_ = now;
  return true;
}

const NodeRecord* DirectoryMatchmaker::NodeById(const std::string& id) const {
  for (const auto& n : view_.nodes) {
    if (n.node.id == id) return &n.node;
  }
  return nullptr;
}

std::vector<DirectoryMatchmaker::Located> DirectoryMatchmaker::RoomsOf(const std::string& region,
                                                                       double now) {
  std::erase_if(promises_, [&](const auto& kv) { return now >= kv.second.until; });
  std::vector<Located> rooms;
  std::set<std::string> listed;
  for (const auto& n : view_.nodes) {
    for (const auto& r : n.rooms) {
      if (r.region != region) continue;
      Located located{&n.node, r};
      auto promise = promises_.find({region, r.name});
      if (promise != promises_.end() && promise->second.node == n.node.id) {
        located.listing.places = std::max(r.places, promise->second.listing.places);
        located.listing.players = std::max(r.players, promise->second.listing.players);
      }
      listed.insert(r.name);
      rooms.push_back(std::move(located));
    }
  }
  // Rooms placed here that their node does not list yet.
  for (const auto& [key, promise] : promises_) {
    const NodeRecord* node = NodeById(promise.node);
    if (key.first == region && node && !listed.count(key.second)) {
      rooms.push_back({node, promise.listing});
    }
  }
  return rooms;
}

std::optional<DirectoryMatchmaker::Located> DirectoryMatchmaker::FindRoom(const std::string& region,
                                                                          const std::string& name,
                                                                          double now) {
  for (auto& r : RoomsOf(region, now)) {
    if (r.listing.name == name) return r;
  }
  return std::nullopt;
}

// The node with the smallest share of its places taken, counting what was placed on it.
const NodeRecord* DirectoryMatchmaker::LeastLoaded(const std::string& region, double now) {
  std::map<std::string, double> players;
  for (const auto& r : RoomsOf(region, now))
    players[r.node->id] += r.listing.places;
  const NodeRecord* best = nullptr;
  double bestLoad = 0;
  for (const auto& n : view_.nodes) {
    if (!Serves(n.node, region)) continue;
    double taken = std::max<double>(players[n.node.id], n.node.connections);
    if (taken >= n.node.maxUsers) continue;
    double load = taken / n.node.maxUsers;
    if (!best || load < bestLoad) best = &n.node, bestLoad = load;
  }
  return best;
}

Placement DirectoryMatchmaker::SendTo(const NodeRecord& node, RoomListing listing, double now) {
  listing.places++;
  listing.players++;
  promises_[{listing.region, listing.name}] =
      Promise{node.id, listing, now + settings_.promiseSeconds};
  Placement p;
  p.kind = node.id == settings_.selfNode ? Placement::Kind::Here : Placement::Kind::Redirect;
  p.address = node.address;
  p.roomName = listing.name;
  return p;
}

Placement DirectoryMatchmaker::Create(const std::string& region, std::string name,
                                      const room::RoomOptions& options, bool orJoin, double now) {
  static const char* hex = "0123456789abcdef";
  while (name.empty()) {
    for (int i = 0; i < 12; ++i)
      name.push_back(hex[rng_() & 15]);
    if (FindRoom(region, name, now)) name.clear();
  }
  if (auto existing = FindRoom(region, name, now)) {
    if (orJoin) return SendTo(*existing->node, existing->listing, now);
    return Refuse(ErrorCode::RoomExists, "room " + name + " exists");
  }
  const NodeRecord* node = LeastLoaded(region, now);
  if (!node) return Refuse(ErrorCode::Unavailable, "no game node takes rooms of region " + region);
  std::string holder, error;
  if (!directory_.Claim(region, name, node->id, settings_.claimTtlMs, holder, error)) {
    return Refuse(ErrorCode::Unavailable, "the room directory cannot be written: " + error);
  }
  if (holder != node->id) {
    // Another lobby placed this name a moment ago: the room is (or will be) on its node.
    const NodeRecord* other = NodeById(holder);
    if (!orJoin || !other) return Refuse(ErrorCode::RoomExists, "room " + name + " exists");
    node = other;
  }
  return SendTo(*node, ListingOf(region, name, options, 0, 0), now);
}

Placement DirectoryMatchmaker::Join(const std::string& region, const std::string& name,
                                    double now) {
  auto room = FindRoom(region, name, now);
  if (!room) return Refuse(ErrorCode::RoomNotFound, "room " + name + " does not exist");
  return SendTo(*room->node, room->listing, now);
}

// The fullest room that suits, so that rooms fill before new ones start.
Placement DirectoryMatchmaker::JoinRandom(const std::string& region, const room::JoinRandomRoom& m,
                                          double now) {
  std::optional<Located> best;
  for (auto& r : RoomsOf(region, now)) {
    const RoomListing& l = r.listing;
    if (!roomserver::SuitsRandomJoin(l.options, l.options.customProperties, l.places, m.expected,
                                     m.expectedMaxPlayers)) {
      continue;
    }
    if (!best || l.places > best->listing.places) best = std::move(r);
  }
  if (!best) return Refuse(ErrorCode::NoMatchFound, "no match found");
  return SendTo(*best->node, best->listing, now);
}

Placement DirectoryMatchmaker::Place(const std::string& region, const room::ToServer& request,
                                     double now) {
  std::string error;
  if (!Refresh(now, error)) {
    Log("directory: cannot read it: " + error);
    return Refuse(ErrorCode::Unavailable, "the room directory cannot be read");
  }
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
          return Placement{};
        }
      },
      request);
}

}  // namespace egress::roomdirectory
