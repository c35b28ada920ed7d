#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/room/LinkTable.h"
#include "platform/room/Transport.h"

struct _ENetHost;
struct _ENetPeer;
struct _ENetEvent;
struct _ENetPacket;

namespace egress::room {

// What a listening host lets unknown sources hold. A handshake is half-open from the
// first datagram until the peer acknowledges the server's answer; a flood of first
// datagrams would otherwise fill every slot for the library's 30-s time-out.
struct ListenLimits {
  size_t maxPendingPerAddress = 4;       // half-open handshakes from one IPv4 address
  size_t maxPendingConnections = 256;    // half-open handshakes from all addresses
  size_t maxConnectionsPerAddress = 64;  // links in any state from one IPv4 address
  uint32_t handshakeTimeoutMs = 2000;    // a half-open handshake is dropped after this
};

// Links over UDP. Channel 0 carries reliable ordered commands, channel 1 the unreliable
// sequenced view streams. One host either listens (a server) or only connects (a client).
// Addresses are "host:port".
class EnetTransport : public ClientTransport {
 public:
  // A host bound to bindAddress:port (0 = any free port); nullptr and a reason on failure.
  static std::unique_ptr<EnetTransport> Listen(const std::string& bindAddress, uint16_t port,
                                               size_t maxPeers, std::string& error,
                                               const ListenLimits& limits = {});
  static std::unique_ptr<EnetTransport> Client(size_t maxLinks, std::string& error);
  ~EnetTransport() override;

  bool Send(LinkId link, Channel channel, std::span<const uint8_t> data) override;
  void Close(LinkId link) override;
  std::optional<TransportEvent> Poll() override;
  void Flush() override;
  void SetTimeout(LinkId link, uint32_t ms) override;
  bool Ended(LinkId link) const override;
  LinkId Connect(const std::string& address) override;

  // Waits up to `ms` for traffic; what arrives is returned by the next Poll.
  void Wait(uint32_t ms);
  uint16_t Port() const;
  // Links closed here whose peer has not yet acknowledged the close.
  size_t Closing() const { return closing_.size(); }
  // The peer's address as "a.b.c.d:port", empty for an unknown link.
  std::string AddressOf(LinkId link) const override;
  TransportRefusals Refusals() const override { return refusals_; }
  // Half-open handshakes now.
  size_t Pending() const;
  // Datagrams the host has sent since it began.
  uint64_t DatagramsSent() const;

 private:
  explicit EnetTransport(_ENetHost* host);
  bool Take(_ENetEvent& event, TransportEvent& out);
  // enet_host_service with this transport's checks on every datagram.
  int Service(_ENetEvent& event, uint32_t timeoutMs);
  // The library's hook on every datagram the host receives; 1 drops it.
  static int Intercept(_ENetHost* host, _ENetEvent* event);
  // True when the datagram just received opens a handshake over a bound.
  bool RefuseHandshake();
  void Refuse(const char* bound, const std::string& address);
  // Drops the half-open handshakes that are older than the time-out.
  void ExpireHandshakes();
  // Gives the library what was sent (and closed) since the last Flush, in order.
  void HandOver();
  // A packet of these bytes for a listening host's send, held once more by the caller: the
  // one the previous send made when it carried the same bytes (a message to each player of
  // a room is one packet, as the library's broadcast makes it), else a new one.
  _ENetPacket* PacketFor(std::span<const uint8_t> data, uint32_t flags);

  static thread_local EnetTransport* servicing_;

  _ENetHost* host_;
  bool listening_ = false;
  ListenLimits limits_;
  TransportRefusals refusals_;
  std::vector<uint32_t> pendingSince_;  // per peer slot: when its handshake began, or 0
  uint32_t lastExpiry_ = 0;
  LinkId nextLink_ = 1;
  LinkTable<_ENetPeer*> peers_;  // looked up on every send
  std::set<LinkId> closing_;     // closed here: their disconnect is not reported
  std::deque<TransportEvent> pending_;
  // A listening host's sends and closes, kept until Flush (a close has no packet). Each
  // send holds a reference on its packet until it is handed over.
  struct Outgoing {
    _ENetPeer* peer = nullptr;
    LinkId link = 0;
    uint8_t channel = 0;
    _ENetPacket* packet = nullptr;
  };
  std::vector<Outgoing> outgoing_;
  const uint8_t* lastData_ = nullptr;  // the bytes of the latest packet in outgoing_
};

// Splits "host:port"; false when it is not of that form.
bool SplitAddress(const std::string& address, std::string& host, uint16_t& port);

}  // namespace egress::room
