#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "platform/room/Transport.h"

struct _ENetHost;
struct _ENetPeer;
struct _ENetEvent;

namespace egress::room {

// Links over UDP. Channel 0 carries reliable ordered commands, channel 1 the unreliable
// sequenced view streams. One host either listens (a server) or only connects (a client).
// Addresses are "host:port".
class EnetTransport : public ClientTransport {
 public:
  // A host bound to bindAddress:port (0 = any free port); nullptr and a reason on failure.
  static std::unique_ptr<EnetTransport> Listen(const std::string& bindAddress, uint16_t port,
                                               size_t maxPeers, std::string& error);
  static std::unique_ptr<EnetTransport> Client(size_t maxLinks, std::string& error);
  ~EnetTransport() override;

  void Send(LinkId link, Channel channel, std::span<const uint8_t> data) override;
  void Close(LinkId link) override;
  std::optional<TransportEvent> Poll() override;
  void Flush() override;
  void SetTimeout(LinkId link, uint32_t ms) override;
  LinkId Connect(const std::string& address) override;

  // Waits up to `ms` for traffic; what arrives is returned by the next Poll.
  void Wait(uint32_t ms);
  uint16_t Port() const;
  // Links closed here whose peer has not yet acknowledged the close.
  size_t Closing() const { return closing_.size(); }
  // The peer's address as "a.b.c.d:port", empty for an unknown link.
  std::string AddressOf(LinkId link) const;

 private:
  explicit EnetTransport(_ENetHost* host);
  bool Take(_ENetEvent& event, TransportEvent& out);

  _ENetHost* host_;
  LinkId nextLink_ = 1;
  std::map<LinkId, _ENetPeer*> peers_;
  std::set<LinkId> closing_;  // closed here: their disconnect is not reported
  std::deque<TransportEvent> pending_;
};

// Splits "host:port"; false when it is not of that form.
bool SplitAddress(const std::string& address, std::string& host, uint16_t& port);

}  // namespace egress::room
