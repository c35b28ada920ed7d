/*
 * Keeps values with an expiry time and sets of members in ordinary maps, timed by the caller's
 * clock. Expiry is lazy: a value past its time stays in the map until a lookup through Find drops
 * it, or it is overwritten or erased. Set members have no expiry, so a member can outlast its
 * values and leaves only through Withdraw.
 */
#include "platform/roomdirectory/MemoryStore.h"

namespace egress::roomdirectory {

bool MemoryStore::Up(std::string& error) const {
  if (down_) error = "the store is down";
  return !down_;
}

const MemoryStore::Entry* MemoryStore::Find(const std::string& key) {
  auto it = values_.find(key);
  if (it == values_.end()) return nullptr;
  // A value is already gone at the exact moment it expires. The returned pointer holds only until
  // that entry is erased.
  if (clock_() >= it->second.expires) {
    values_.erase(it);
    return nullptr;
  }
  return &it->second;
}

void MemoryStore::Put(const std::string& key, room::Bytes value, int32_t ttlMs) {
  // Replaces an existing value and its expiry: 1500 ms set at clock 10 runs out at 11.5.
  values_[key] = Entry{std::move(value), clock_() + ttlMs / 1000.0};
}

bool MemoryStore::Publish(const std::vector<std::pair<std::string, room::Bytes>>& values,
                          int32_t ttlMs, const std::string& set, const std::string& member,
                          std::string& error) {
  if (!Up(error)) return false;
  for (const auto& [key, value] : values)
    Put(key, value, ttlMs);
  sets_[set].insert(member);
  return true;
}

bool MemoryStore::Withdraw(const std::vector<std::string>& keys, const std::string& set,
                           const std::string& member, std::string& error) {
  if (!Up(error)) return false;
  for (const auto& key : keys)
    values_.erase(key);
  sets_[set].erase(member);
  return true;
}

bool MemoryStore::Members(const std::string& set, std::vector<std::string>& out,
                          std::string& error) {
  if (!Up(error)) return false;
  const auto& members = sets_[set];
  out.assign(members.begin(), members.end());
  return true;
}

bool MemoryStore::GetMany(const std::vector<std::string>& keys,
                          std::vector<std::optional<room::Bytes>>& out, std::string& error) {
  if (!Up(error)) return false;
  out.clear();
  for (const auto& key : keys) {
    const Entry* e = Find(key);
    // A missing key still adds an empty entry, so out[i] answers keys[i].
    out.push_back(e ? std::optional<room::Bytes>(e->value) : std::nullopt);
  }
  return true;
}

bool MemoryStore::SetIfAbsent(const std::string& key, const std::string& value, int32_t ttlMs,
                              std::string& holder, std::string& error) {
  if (!Up(error)) return false;
  // True means only that the store answered; the caller compares `holder` with its own value to
  // learn who won.
  if (const Entry* e = Find(key)) {
    holder.assign(e->value.begin(), e->value.end());
    return true;
  }
  Put(key, room::Bytes(value.begin(), value.end()), ttlMs);
  holder = value;
  return true;
}

}  // namespace egress::roomdirectory
