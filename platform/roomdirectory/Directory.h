#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/roomdirectory/DirectoryRecords.h"

namespace egress::roomdirectory {

// The few commands the directory needs of its store (Redis, or memory in tests). Every
// call says whether the store answered; `error` names what went wrong when it did not.
class DirectoryStore {
 public:
  virtual ~DirectoryStore() = default;
  // Sets each key, each to expire after ttlMs, and adds `member` to the set `set`.
  virtual bool Publish(const std::vector<std::pair<std::string, room::Bytes>>& values,
                       int32_t ttlMs, const std::string& set, const std::string& member,
                       std::string& error) = 0;
  // Deletes the keys and removes `member` from `set`.
  virtual bool Withdraw(const std::vector<std::string>& keys, const std::string& set,
                        const std::string& member, std::string& error) = 0;
  virtual bool Members(const std::string& set, std::vector<std::string>& out,
                       std::string& error) = 0;
  // The values of the keys, in order; an absent (expired) key is empty.
  virtual bool GetMany(const std::vector<std::string>& keys,
                       std::vector<std::optional<room::Bytes>>& out, std::string& error) = 0;
  // Sets the key to `value` for ttlMs unless it is set; `holder` is its value after.
  virtual bool SetIfAbsent(const std::string& key, const std::string& value, int32_t ttlMs,
                           std::string& holder, std::string& error) = 0;
};

// The node registry and room directory, over a store. Each game node publishes itself and
// its rooms with a time-to-live and publishes again before it runs out; a node that stops
// (or dies) is gone from the directory when its time-to-live ends. A named room is claimed
// for the node that will create it, so two lobbies never place one name on two nodes.
//
// Keys, under `prefix`: "nodes" (the set of node ids), "node:<id>" (its NodeRecord),
// "rooms:<id>" (its NodeRooms), "claim:<region>:<name>" (the id of the claiming node).
class Directory {
 public:
  explicit Directory(DirectoryStore& store, std::string prefix = "egress:")
      : store_(store), prefix_(std::move(prefix)) {}

  bool Publish(const NodeRecord& node, const NodeRooms& rooms, int32_t ttlMs, std::string& error);
  bool Withdraw(const std::string& nodeId, std::string& error);
  // Every live node and its rooms; a node whose record has expired leaves the set.
  bool Read(DirectoryView& out, std::string& error);
  // The node that holds the claim on the room's name: `nodeId` unless another came first.
  bool Claim(const std::string& region, const std::string& name, const std::string& nodeId,
             int32_t ttlMs, std::string& holder, std::string& error);
  // The node that holds the claim on the room's name; empty when none does.
  bool ClaimHolder(const std::string& region, const std::string& name, std::string& holder,
                   std::string& error);

 private:
  std::string ClaimKey(const std::string& region, const std::string& name) const;
  std::string NodeKey(const std::string& id) const { return prefix_ + "node:" + id; }
  std::string RoomsKey(const std::string& id) const { return prefix_ + "rooms:" + id; }
  std::string SetKey() const { return prefix_ + "nodes"; }

  DirectoryStore& store_;
  std::string prefix_;
};

}  // namespace egress::roomdirectory
