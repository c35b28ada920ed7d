#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace egress::room {

// One connection as a transport sees it. Ids are never reused by one transport.
using LinkId = uint32_t;

enum class Channel : uint8_t {
  Reliable,   // ordered and resent until delivered: commands
  Sequenced,  // unreliable; an older packet arriving after a newer one is dropped
};

struct TransportEvent {
  enum class Kind { Connected, Received, Disconnected };
  Kind kind = Kind::Received;
  LinkId link = 0;
  Channel channel = Channel::Reliable;
  std::vector<uint8_t> data;
};

// The largest packet a server's host sends or takes: the UDP transport refuses a bigger
// one, and the simulated network does the same.
constexpr size_t MaxServerPacketBytes = 1 << 20;

// Connection attempts a transport refused or cut on its own (half-open handshakes), by
// the name of the setting that bounds them, counted since the transport began.
struct TransportRefusals {
  std::map<std::string, uint64_t> hits;
  std::string lastAddress;  // the source of the latest one
};

// The side of a set of links: a server's listening host or a client's connections.
// Transports never block; Poll returns what has arrived by now.
class Transport {
 public:
  virtual ~Transport() = default;
  // False when the packet was not queued (over the size limit, an unknown link): the
  // caller must not count it as sent.
  virtual bool Send(LinkId link, Channel channel, std::span<const uint8_t> data) = 0;
  // Closes a link after what was already sent on it has gone out.
  virtual void Close(LinkId link) = 0;
  virtual std::optional<TransportEvent> Poll() = 0;
  // Pushes queued outgoing packets onto the network now.
  virtual void Flush() {}
  // How long the link may leave what was sent on it unacknowledged before the transport
  // gives it up (a frozen peer acknowledges nothing). A transport without a time-out of its
  // own ignores it.
  virtual void SetTimeout(LinkId /*link*/, uint32_t /*ms*/) {}
  // True when the peer has ended the link (or it is gone) and its Disconnected event is on
  // its way: a message to it is refused for that, not for anything the server did.
  virtual bool Ended(LinkId /*link*/) const { return false; }
  // The peer's address as "host:port"; empty when the transport cannot tell.
  virtual std::string AddressOf(LinkId) const { return {}; }
  virtual TransportRefusals Refusals() const { return {}; }
};

class ClientTransport : public Transport {
 public:
  // Starts connecting; a Connected or Disconnected event for the link follows.
  virtual LinkId Connect(const std::string& address) = 0;
};

}  // namespace egress::room
