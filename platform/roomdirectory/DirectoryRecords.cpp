/*
 * Turns node records and room listings into MessagePack bytes for a directory store and back.
 * Encoding trusts its input, while decoding checks twice: first the form of the bytes, then
 * whether the values agree with each other and with the node they are stored under. A node's
 * record has to be decoded before its rooms, since the rooms are checked against its regions. A
 * failed decode returns empty and leaves the reason in `why`.
 */
#include "platform/roomdirectory/DirectoryRecords.h"

#include <algorithm>
#include <exception>

namespace egress::roomdirectory {

namespace {

template <class T>
room::Bytes EncodeRecord(const T& record) {
  // A MessagePack array states its length before its elements, so one pass counts the fields and a
  // second writes them.
  msgpack::sbuffer buffer;
  room::WriteStream writer(buffer);
  auto& r = const_cast<T&>(record);  // the write stream only reads the fields
  room::CountStream counter;
  r.Serialize(counter);
  writer.Packer().pack_array(static_cast<uint32_t>(counter.count));
  r.Serialize(writer);
  const auto* data = reinterpret_cast<const uint8_t*>(buffer.data());
  return room::Bytes(data, data + buffer.size());
}

// The same checks as a wire message: MessagePack within the wire's limits, every field of
// its kind and in its range, nothing left over.
template <class T>
std::optional<T> DecodeRecord(std::span<const uint8_t> bytes, const char* what, std::string& why) {
  msgpack::object_handle handle;
  try {
    // Unpacking stops after one object and leaves its end in `offset`: a value of 40 bytes whose
    // record ends at 37 is refused with "3 bytes after the record".
    std::size_t offset = 0;
    msgpack::unpack_limit limit(MaxNodeRooms, room::MaxWireMap, room::MaxWireString,
                                room::MaxWireString, room::MaxWireString, room::MaxWireDepth);
    handle = msgpack::unpack(reinterpret_cast<const char*>(bytes.data()), bytes.size(), offset,
                             nullptr, nullptr, limit);
    if (offset != bytes.size()) {
      why = std::to_string(bytes.size() - offset) + " bytes after the record";
      return std::nullopt;
    }
  } catch (const std::exception& e) {
    why = std::string("not MessagePack: ") + e.what();
    return std::nullopt;
  }
  if (handle.get().type != msgpack::type::ARRAY) {
    why = "not a record";
    return std::nullopt;
  }
  T record;
  room::ReadStream reader(handle.get(), what);
  if (!record.Serialize(reader) || !reader.Finish()) {
    why = reader.error();
    return std::nullopt;
  }
  return record;
}

// Bytes above 127 are refused whether char is signed (they are negative) or unsigned.
bool IsAddress(const std::string& address) {
  return !address.empty() &&
         std::all_of(address.begin(), address.end(), [](char ch) { return ch > ' ' && ch < 127; });
}

}  // namespace

bool IsNodeId(const std::string& id) {
  return !id.empty() && id.size() <= MaxNodeIdBytes &&
         std::all_of(id.begin(), id.end(), [](char ch) {
           return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
                  (ch >= '0' && ch <= '9') || ch == '.' || ch == '_' || ch == '-';
         });
}

RoomListing ListingOf(const std::string& region, const std::string& name,
                      const room::RoomOptions& options, int32_t players, int32_t places) {
  RoomListing listing{region, name, options, players, places};
  // Clears the copy and refills it from the untouched `options`. With properties {map, seed} and
  // lobby keys [map, mode] only map travels: seed is not listed, mode has no value.
  listing.options.customProperties.clear();
  for (const auto& key : options.lobbyProperties) {
    auto it = options.customProperties.find(key);
    if (it != options.customProperties.end()) listing.options.customProperties.insert(*it);
  }
  return listing;
}

room::Bytes EncodeNode(const NodeRecord& node) {
  return EncodeRecord(node);
}

room::Bytes EncodeRooms(const NodeRooms& rooms) {
  return EncodeRecord(rooms);
}

std::optional<NodeRecord> DecodeNode(std::span<const uint8_t> bytes, const std::string& id,
                                     std::string& why) {
  std::optional<NodeRecord> node = DecodeRecord<NodeRecord>(bytes, "node", why);
  if (!node) return node;
  // A record stored under one node's id but naming another would send clients to the wrong
  // address.
  if (node->id != id) {
    why = "the record names node '" + node->id + "'";
  } else if (!IsAddress(node->address)) {
    why = "its address is malformed";
  } else if (node->regions.empty()) {
    why = "it serves no region";
  } else {
    return node;
  }
  return std::nullopt;
}

std::optional<NodeRooms> DecodeRooms(std::span<const uint8_t> bytes, const NodeRecord& node,
                                     std::string& why) {
  std::optional<NodeRooms> rooms = DecodeRecord<NodeRooms>(bytes, "rooms", why);
  if (!rooms) return rooms;
  // A good room continues the loop; a bad one falls through to the return, so a single bad room
  // rejects the node's whole list.
  for (const auto& r : rooms->rooms) {
    const auto& regions = node.regions;
    if (r.name.empty()) {
      why = "a room without a name";
    } else if (std::find(regions.begin(), regions.end(), r.region) == regions.end()) {
      // Actors are counted within places, so 3 players in 2 places is refused. A maxPlayers of 0
      // still allows one place.
      why = "room " + r.name + " is in region '" + r.region + "', which the node does not serve";
    } else if (r.players > r.places || r.places > std::max(r.options.maxPlayers, 1)) {
      why = "room " + r.name + " holds more players than places";
    } else {
      continue;
    }
    return std::nullopt;
  }
  return rooms;
}

}  // namespace egress::roomdirectory
