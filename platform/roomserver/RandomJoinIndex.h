#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/room/Messages.h"

namespace egress::roomserver {

// The terms a room is found by in a random join: every open room, its size, and each of
// its lobby-listed properties with its value ("" when it is not open to a random join:
// hidden, closed or full).
std::vector<std::string> RandomJoinTerms(const room::RoomOptions& options,
                                         const room::Properties& properties, int takenPlaces);
// The term a request's expected property looks up, or its expected size.
std::string PropertyTerm(const std::string& key, const room::Value& value);
std::string SizeTerm(int32_t maxPlayers);

// The rooms a random join may pick, by the terms they are found by, each list in its rank
// (lower first): a join walks the rooms that have the rarest of its expected terms
// instead of every room of the region, and the first that suits is the one it takes.
template <class Id>
class RandomJoinIndex {
 public:
  // Lists the room under its rank, or takes it out when no random join may pick it.
  void Put(const Id& id, int64_t rank, const room::RoomOptions& options,
           const room::Properties& properties, int takenPlaces) {
    Remove(id);
    std::vector<std::string> terms = RandomJoinTerms(options, properties, takenPlaces);
    if (terms.empty()) return;
    for (const auto& term : terms)
      byTerm_[term].emplace(rank, id);
    entries_[id] = Entry{rank, std::move(terms)};
  }
  void Remove(const Id& id) {
    auto it = entries_.find(id);
    if (it == entries_.end()) return;
    for (const auto& term : it->second.terms) {
      auto list = byTerm_.find(term);
      if (list == byTerm_.end()) continue;
      list->second.erase({it->second.rank, id});
      if (list->second.empty()) byTerm_.erase(list);
    }
    entries_.erase(it);
  }
  void Clear() {
    entries_.clear();
    byTerm_.clear();
  }
  size_t Size() const { return entries_.size(); }

  // The first room, by rank, that `suits` takes among those listed with every expected
  // term's rarest one; nullptr when none does.
  template <class Suits>
  const Id* Find(const room::Properties& expected, int32_t expectedMax, Suits&& suits) const {
    std::vector<std::string> wanted;
    for (const auto& [key, value] : expected)
      wanted.push_back(PropertyTerm(key, value));
    if (expectedMax != 0) wanted.push_back(SizeTerm(expectedMax));
    if (wanted.empty()) wanted.push_back({});
    const std::set<Slot>* rarest = nullptr;
    for (const auto& term : wanted) {
      auto list = byTerm_.find(term);
      if (list == byTerm_.end()) return nullptr;
      if (!rarest || list->second.size() < rarest->size()) rarest = &list->second;
    }
    for (const auto& [rank, id] : *rarest) {
      if (suits(id)) return &id;
    }
    return nullptr;
  }

 private:
  using Slot = std::pair<int64_t, Id>;
  struct Entry {
    int64_t rank = 0;
    std::vector<std::string> terms;
  };
  std::map<Id, Entry> entries_;
  std::map<std::string, std::set<Slot>> byTerm_;
};

}  // namespace egress::roomserver
