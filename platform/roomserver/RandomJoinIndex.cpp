#include "platform/roomserver/RandomJoinIndex.h"

#include <algorithm>

#include "platform/room/WireStream.h"

namespace egress::roomserver {

// A value is a term by its bytes on the wire, so that only equal values (of one kind: an
// int 2 is not a float 2) meet in one list. Keys and sizes cannot be confused: a
// property's term holds a zero byte after its key, a size's starts with one.
std::string PropertyTerm(const std::string& key, const room::Value& value) {
  msgpack::sbuffer buffer;
  room::WriteStream(buffer).WriteValue(value);
  std::string term = key;
  term.push_back('\0');
  term.append(buffer.data(), buffer.size());
  return term;
}

std::string SizeTerm(int32_t maxPlayers) {
  return "\x01" + std::to_string(maxPlayers);
}

std::vector<std::string> RandomJoinTerms(const room::RoomOptions& options,
                                         const room::Properties& properties, int takenPlaces) {
  if (!options.isVisible || !options.isOpen || takenPlaces >= options.maxPlayers) return {};
  std::vector<std::string> terms{{}, SizeTerm(options.maxPlayers)};
  for (const auto& key : options.lobbyProperties)
    terms.push_back(PropertyTerm(key, room::GetValue(properties, key)));
  std::sort(terms.begin(), terms.end());  // a key listed twice is one term
  terms.erase(std::unique(terms.begin(), terms.end()), terms.end());
  return terms;
}

}  // namespace egress::roomserver
