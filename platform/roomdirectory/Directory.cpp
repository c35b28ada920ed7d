/*
 * Turns directory operations into store commands by building the keys and encoding or decoding the
 * records. A node's record and its room list are written together and share one time-to-live,
 * while the set of node ids has to be tidied by readers. Read goes from the id set to the keys to
 * the decoded view, and a damaged record becomes a fault in the view instead of failing the whole
 * read.
 */
#include "platform/roomdirectory/Directory.h"

#include "platform/room/Text.h"

namespace egress::roomdirectory {

bool Directory::Publish(const NodeRecord& node, const NodeRooms& rooms, int32_t ttlMs,
                        std::string& error) {
  return store_.Publish(
      {{NodeKey(node.id), EncodeNode(node)}, {RoomsKey(node.id), EncodeRooms(rooms)}}, ttlMs,
      SetKey(), node.id, error);
}

bool Directory::Withdraw(const std::string& nodeId, std::string& error) {
  return store_.Withdraw({NodeKey(nodeId), RoomsKey(nodeId)}, SetKey(), nodeId, error);
}

bool Directory::Read(DirectoryView& out, std::string& error) {
  out = DirectoryView{};
  std::vector<std::string> ids;
  if (!store_.Members(SetKey(), ids, error)) return false;
  std::vector<std::string> keys;
  for (const auto& id : ids) {
    // Two keys per id, so the values for ids[i] are found at 2 * i and 2 * i + 1.
    keys.push_back(NodeKey(id));
    keys.push_back(RoomsKey(id));
  }
  std::vector<std::optional<room::Bytes>> values;
  if (!keys.empty() && !store_.GetMany(keys, values, error)) return false;
  // The loop below indexes by position, so a short answer would read past the end of `values`.
  if (values.size() != keys.size()) {
    error = "the store answered " + std::to_string(values.size()) + " values for " +
            std::to_string(keys.size()) + " keys";
    return false;
  }
  for (size_t i = 0; i < ids.size(); ++i) {
    const std::string& id = ids[i];
    const auto& nodeBytes = values[2 * i];
    const auto& roomsBytes = values[2 * i + 1];
    if (!nodeBytes) {
      // Its time-to-live ran out: the node is gone. Another reader may have removed it.
      std::string ignored;
      // A failed cleanup does not fail the read; while the id stays in the set, a later read meets
      // it again.
      store_.Withdraw({RoomsKey(id)}, SetKey(), id, ignored);
      continue;
    }
    std::string why;
    if (!IsNodeId(id)) {
      out.faults.push_back(room::Printable("node '" + id + "': not a node id"));
      continue;
    }
    std::optional<NodeRecord> node = DecodeNode(*nodeBytes, id, why);
    if (!node) {
      out.faults.push_back(room::Printable("node " + id + ": " + why));
      continue;
    }
    DirectoryNode entry{std::move(*node), {}};
    // An absent room list leaves the node in the view with no rooms, but one that cannot be
    // decoded drops the node too.
    if (roomsBytes) {
      std::optional<NodeRooms> rooms = DecodeRooms(*roomsBytes, entry.node, why);
      if (!rooms) {
        out.faults.push_back(room::Printable("rooms of node " + id + ": " + why));
        continue;
      }
      entry.rooms = std::move(rooms->rooms);
    }
    out.nodes.push_back(std::move(entry));
  }
  return true;
}

bool Directory::Claim(const std::string& region, const std::string& name, const std::string& nodeId,
                      int32_t ttlMs, std::string& holder, std::string& error) {
  return store_.SetIfAbsent(ClaimKey(region, name), nodeId, ttlMs, holder, error);
}

bool Directory::ClaimHolder(const std::string& region, const std::string& name, std::string& holder,
                            std::string& error) {
  std::vector<std::optional<room::Bytes>> values;
  if (!store_.GetMany({ClaimKey(region, name)}, values, error)) return false;
  // Cleared after the store has answered, so on failure the caller's `holder` is left as it was.
  holder.clear();
  if (!values.empty() && values[0]) holder.assign(values[0]->begin(), values[0]->end());
  return true;
}

// Region and room name come from a client: they only ever form the key's text, passed to
// the store as one argument.
std::string Directory::ClaimKey(const std::string& region, const std::string& name) const {
  return prefix_ + "claim:" + region + ":" + name;
}

}  // namespace egress::roomdirectory
