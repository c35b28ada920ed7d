#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/room/Transport.h"

namespace egress::room {

// Conditions of one client's links, applied in both directions.
struct LinkConditions {
  double latency = 0;  // seconds, one way
  double jitter = 0;   // seconds; each packet waits an extra uniform 0..jitter
  double loss = 0;     // 0..1; a lost sequenced packet is gone, a lost reliable one is resent
};

// An in-process network for tests: hosts found by address, links between a client
// endpoint and a listening host, per-client latency, jitter and loss, and links that a
// test cuts (everything silently dropped, as for a killed process). It runs on a virtual
// clock that the test advances with SetTime; packets become visible to Poll once due.
// Reliable packets keep their order; sequenced packets may be lost or overtaken, and a
// packet older than one already delivered on the same link is dropped.
// The side that closes a link sees no event for it; the other side sees Disconnected.
// A packet over the size limit is refused at Send, as the UDP transport does.
class SimNetwork {
 public:
  explicit SimNetwork(uint64_t seed = 1);
  ~SimNetwork();
  SimNetwork(const SimNetwork&) = delete;
  SimNetwork& operator=(const SimNetwork&) = delete;

  void SetTime(double now);
  double Now() const { return now_; }

  // A host listening at `address` (any text, for example "sim://eu").
  std::unique_ptr<Transport> Listen(const std::string& address);
  // A client endpoint; `name` identifies it for SetConditions and SetCut. Its links come
  // from the address "host:n" (host defaults to the name), so clients can share a host.
  std::unique_ptr<ClientTransport> CreateClient(const std::string& name,
                                                const std::string& host = "");
  void SetMaxPacketBytes(size_t bytes) { maxPacketBytes_ = bytes; }

  void SetDefaultConditions(const LinkConditions& conditions) { defaults_ = conditions; }
  void SetConditions(const std::string& client, const LinkConditions& conditions);
  // While cut, every packet to or from the client's links is lost without notice.
  void SetCut(const std::string& client, bool cut);
  // Breaks every link of the client: both sides see Disconnected at once.
  void Break(const std::string& client);

  uint64_t PacketsDelivered() const { return delivered_; }
  uint64_t PacketsDropped() const { return dropped_; }

 private:
  friend class SimEndpoint;
  struct Packet {
    TransportEvent event;
    uint32_t seq = 0;  // for sequenced packets
    uint32_t linkIndex = 0;
  };
  struct Link {
    int endpoint[2] = {-1, -1};  // 0 = client side, 1 = server side
    LinkId id[2] = {0, 0};
    bool open = true;
    std::string client;
    double lastReliable[2] = {0, 0};  // delivery time of the last reliable packet, per receiver
    uint32_t seqSent[2] = {0, 0};
    uint32_t seqSeen[2] = {0, 0};
  };
  struct Endpoint {
    std::string name;
    std::string host;
    bool alive = true;
    bool listening = false;
    LinkId nextLink = 1;
    std::map<LinkId, uint32_t> links;                          // local id -> link index
    std::multimap<std::pair<double, uint64_t>, Packet> inbox;  // by due time, then order
  };

  int AddEndpoint(const std::string& name, bool listening);
  void RemoveEndpoint(int endpoint);
  LinkId ConnectFrom(int endpoint, const std::string& address);
  bool SendFrom(int endpoint, LinkId link, Channel channel, std::span<const uint8_t> data);
  std::string AddressFrom(int endpoint, LinkId link) const;
  void CloseFrom(int endpoint, LinkId link);
  std::optional<TransportEvent> PollFor(int endpoint);
  void Deliver(uint32_t linkIndex, int side, TransportEvent event, Channel channel, double delay,
               uint32_t seq = 0);
  const LinkConditions& ConditionsOf(const Link& link) const;
  double Delay(const LinkConditions& c);
  bool IsCut(const Link& link) const;

  double now_ = 0;
  uint64_t order_ = 0;
  uint64_t delivered_ = 0;
  uint64_t dropped_ = 0;
  size_t maxPacketBytes_ = MaxServerPacketBytes;
  std::mt19937_64 rng_;
  LinkConditions defaults_;
  std::map<std::string, LinkConditions> conditions_;
  std::map<std::string, bool> cut_;
  std::map<std::string, int> listeners_;
  std::vector<Endpoint> endpoints_;
  std::vector<Link> links_;
};

}  // namespace egress::room
