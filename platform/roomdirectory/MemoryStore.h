#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>

#include "platform/roomdirectory/Directory.h"

namespace egress::roomdirectory {

// A directory store in memory, on a clock the caller passes in (seconds), for tests that
// run several nodes in one process. `Put` plants any bytes, as a faulty node could.
class MemoryStore : public DirectoryStore {
 public:
  explicit MemoryStore(std::function<double()> clock) : clock_(std::move(clock)) {}

  bool Publish(const std::vector<std::pair<std::string, room::Bytes>>& values, int32_t ttlMs,
               const std::string& set, const std::string& member, std::string& error) override;
  bool Withdraw(const std::vector<std::string>& keys, const std::string& set,
                const std::string& member, std::string& error) override;
  bool Members(const std::string& set, std::vector<std::string>& out, std::string& error) override;
  bool GetMany(const std::vector<std::string>& keys, std::vector<std::optional<room::Bytes>>& out,
               std::string& error) override;
  bool SetIfAbsent(const std::string& key, const std::string& value, int32_t ttlMs,
                   std::string& holder, std::string& error) override;

  void Put(const std::string& key, room::Bytes value, int32_t ttlMs);
  // While down, every call fails as an unreachable store does.
  void SetDown(bool down) { down_ = down; }

 private:
  struct Entry {
    room::Bytes value;
    double expires = 0;
  };
  bool Up(std::string& error) const;
  const Entry* Find(const std::string& key);

  std::function<double()> clock_;
  std::map<std::string, Entry> values_;
  std::map<std::string, std::set<std::string>> sets_;
  bool down_ = false;
};

}  // namespace egress::roomdirectory
