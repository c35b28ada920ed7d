#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/room/Transport.h"
#include "platform/room/Wire.h"

namespace egress::room::bench {

// The anchor of the room benchmarks: a relay with no room logic. A link's first packet
// names its room (its bytes are the name) and is answered with one byte; each later
// reliable packet goes as it came to the others of the room (the sender too when
// `toSender`), and a sequenced one (a ping) back to its sender alone.
class RawRelay {
 public:
  explicit RawRelay(Transport& transport, bool toSender)
      : transport_(transport), toSender_(toSender) {}

  void Handle(const TransportEvent& event);
  size_t Links() const { return roomOf_.size(); }

 private:
  Transport& transport_;
  bool toSender_;
  std::map<LinkId, std::string> roomOf_;
  std::map<std::string, std::vector<LinkId>> rooms_;
};

// A load client's first word on a new link: its room's name to the raw relay, a Hello to
// the room server.
void Greet(Transport& transport, LinkId link, bool raw, const std::string& room);
// The arguments of a call a load client hears (as the raw relay or the room server sends
// it); null for anything else.
const Value::Array* CallArgs(const Decoded& decoded);

}  // namespace egress::room::bench
