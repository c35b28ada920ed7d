#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/room/Messages.h"
#include "platform/room/Wire.h"

namespace egress::roomdirectory {

constexpr uint32_t MaxNodeIdBytes = 64;
constexpr uint32_t MaxNodeRooms = 100000;
constexpr int32_t MaxNodeCount = 10000000;  // players, connections, rooms of one node

// A game node as it publishes itself: where clients reach it, what it serves, its load.
struct NodeRecord {
  std::string id;       // [A-Za-z0-9._-], unique among the nodes of one directory
  std::string address;  // "host:port" as a client connects to it
  std::vector<std::string> regions;
  int32_t players = 0;      // active actors in its rooms
  int32_t connections = 0;  // welcomed links
  int32_t rooms = 0;
  int32_t maxUsers = 1;  // the connections it takes at most

  template <class S>
  bool Serialize(S& s) {
    return s.String(id, MaxNodeIdBytes, "id") && s.String(address, room::MaxNameBytes, "address") &&
           s.Strings(regions, 64, room::MaxNameBytes, "regions") &&
           s.Int(players, 0, MaxNodeCount, "players") &&
           s.Int(connections, 0, MaxNodeCount, "connections") &&
           s.Int(rooms, 0, MaxNodeCount, "rooms") && s.Int(maxUsers, 1, MaxNodeCount, "maxUsers");
  }
};

// A room as the lobby sees it: its flags and size, its lobby-listed properties only
// (options.customProperties holds those), who is in it.
struct RoomListing {
  std::string region;
  std::string name;
  room::RoomOptions options;
  int32_t players = 0;  // active actors
  int32_t places = 0;   // actors, inactive ones too: what fills the room

  template <class S>
  bool Serialize(S& s) {
    return s.String(region, room::MaxNameBytes, "region") &&
           s.String(name, room::MaxNameBytes, "name") && s.Object(options, "options") &&
           s.Int(players, 0, 255, "players") && s.Int(places, 0, 255, "places");
  }
};

struct NodeRooms {
  std::vector<RoomListing> rooms;
  template <class S>
  bool Serialize(S& s) {
    return s.List(rooms, MaxNodeRooms, "rooms");
  }
};

// A live node and its rooms.
struct DirectoryNode {
  NodeRecord node;
  std::vector<RoomListing> rooms;
};

// What the directory holds now. A record that does not decode or does not hold together
// is left out and named in `faults`, as a peer's malformed message would be.
struct DirectoryView {
  std::vector<DirectoryNode> nodes;
  std::vector<std::string> faults;
};

// The listing of a room: only the properties the lobby lists travel.
RoomListing ListingOf(const std::string& region, const std::string& name,
                      const room::RoomOptions& options, int32_t players, int32_t places);

room::Bytes EncodeNode(const NodeRecord& node);
room::Bytes EncodeRooms(const NodeRooms& rooms);
// Decode and check a stored record; empty with `why` naming the fault.
std::optional<NodeRecord> DecodeNode(std::span<const uint8_t> bytes, const std::string& id,
                                     std::string& why);
std::optional<NodeRooms> DecodeRooms(std::span<const uint8_t> bytes, const NodeRecord& node,
                                     std::string& why);

// A node id as the directory takes it: 1..64 of [A-Za-z0-9._-].
bool IsNodeId(const std::string& id);

}  // namespace egress::roomdirectory
