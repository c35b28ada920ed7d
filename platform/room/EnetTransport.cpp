#include "platform/room/EnetTransport.h"

#include <enet/enet.h>

#include <charconv>
#include <cstddef>
#include <cstring>
#include <mutex>

namespace egress::room {

namespace {

constexpr size_t ChannelCount = 2;
// A server takes small commands (MaxServerPacketBytes); a client must take a room's whole
// snapshot.
constexpr size_t MaxClientPacketBytes = 16 << 20;
// The library pings a link it has heard nothing from for this long (its own default is
// 0.5 s). The room protocol's pings and pongs (every 2.5 s) come sooner, so an idle link
// carries one small datagram each way per ping; a peer that pings every 0.5 s still works.
constexpr uint32_t LinkPingIntervalMs = 3000;
// A server reads its socket once a tick: the socket holds what thousands of links send in
// a few ticks (the kernel caps it at net.core.rmem_max), where the library's 256 KiB
// holds about 300 small datagrams, less than one busy tick brings.
constexpr int ServerSocketBufferBytes = 4 << 20;

bool Initialise(std::string& error) {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] {
    ok = enet_initialize() == 0;
    if (ok) std::atexit(enet_deinitialize);
  });
  if (!ok) error = "the UDP library could not be initialised";
  return ok;
}

LinkId LinkOf(ENetPeer* peer) {
  return static_cast<LinkId>(reinterpret_cast<uintptr_t>(peer->data));
}

// A handshake is half-open from the peer's first datagram until it is reported connected.
bool IsHalfOpen(const ENetPeer& peer) {
  return peer.state >= ENET_PEER_STATE_ACKNOWLEDGING_CONNECT &&
         peer.state <= ENET_PEER_STATE_CONNECTION_SUCCEEDED;
}

// Lets go of a reference this transport holds; the library holds its own while it sends.
void Release(ENetPacket* packet) {
  if (--packet->referenceCount == 0) enet_packet_destroy(packet);
}

std::string HostOf(const ENetAddress& address) {
  char ip[64] = {};
  enet_address_get_host_ip(&address, ip, sizeof ip);
  return ip;
}

}  // namespace

// The transport whose host is being serviced on this thread: the library's datagram hook
// has no user pointer of its own.
thread_local EnetTransport* EnetTransport::servicing_ = nullptr;

int EnetTransport::Intercept(_ENetHost*, _ENetEvent*) {
  return servicing_ && servicing_->RefuseHandshake() ? 1 : 0;
}

bool SplitAddress(const std::string& address, std::string& host, uint16_t& port) {
  auto colon = address.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  host = address.substr(0, colon);
  const char* first = address.data() + colon + 1;
  const char* last = address.data() + address.size();
  unsigned value = 0;
  auto [end, ec] = std::from_chars(first, last, value);
  if (ec != std::errc() || end != last || value == 0 || value > 65535) return false;
  port = static_cast<uint16_t>(value);
  return true;
}

EnetTransport::EnetTransport(_ENetHost* host) : host_(host) {}

EnetTransport::~EnetTransport() {
  for (const Outgoing& o : outgoing_) {
    if (o.packet) Release(o.packet);
  }
  peers_.ForEach([](LinkId, ENetPeer* peer) { enet_peer_disconnect_now(peer, 0); });
  enet_host_flush(host_);
  enet_host_destroy(host_);
}

std::unique_ptr<EnetTransport> EnetTransport::Listen(const std::string& bindAddress, uint16_t port,
                                                     size_t maxPeers, std::string& error,
                                                     const ListenLimits& limits) {
  if (!Initialise(error)) return nullptr;
  ENetAddress address;
  if (enet_address_set_host_ip(&address, bindAddress.c_str()) != 0) {
    error = "bind address '" + bindAddress + "' is not an IPv4 address";
    return nullptr;
  }
  address.port = port;
  ENetHost* host = enet_host_create(&address, maxPeers, ChannelCount, 0, 0);
  if (!host) {
    error = "cannot bind " + bindAddress + ":" + std::to_string(port);
    return nullptr;
  }
  host->maximumPacketSize = MaxServerPacketBytes;
  host->intercept = Intercept;
  enet_socket_set_option(host->socket, ENET_SOCKOPT_RCVBUF, ServerSocketBufferBytes);
  enet_socket_set_option(host->socket, ENET_SOCKOPT_SNDBUF, ServerSocketBufferBytes);
  std::unique_ptr<EnetTransport> transport(new EnetTransport(host));
  transport->listening_ = true;
  transport->limits_ = limits;
  transport->pendingSince_.assign(host->peerCount, 0);
  return transport;
}

std::unique_ptr<EnetTransport> EnetTransport::Client(size_t maxLinks, std::string& error) {
  if (!Initialise(error)) return nullptr;
  ENetHost* host = enet_host_create(nullptr, maxLinks, ChannelCount, 0, 0);
  if (!host) {
    error = "cannot open a UDP socket";
    return nullptr;
  }
  host->maximumPacketSize = MaxClientPacketBytes;
  return std::unique_ptr<EnetTransport>(new EnetTransport(host));
}

uint16_t EnetTransport::Port() const {
  return host_->address.port;
}

std::string EnetTransport::AddressOf(LinkId link) const {
  ENetPeer* const* peer = peers_.Find(link);
  if (!peer) return {};
  return HostOf((*peer)->address) + ":" + std::to_string((*peer)->address.port);
}

size_t EnetTransport::Pending() const {
  size_t n = 0;
  for (size_t i = 0; i < host_->peerCount; ++i)
    n += IsHalfOpen(host_->peers[i]);
  return n;
}

uint64_t EnetTransport::DatagramsSent() const {
  return host_->totalSentPackets;
}

void EnetTransport::Refuse(const char* bound, const std::string& address) {
  refusals_.hits[bound]++;
  refusals_.lastAddress = address;
}

bool EnetTransport::RefuseHandshake() {
  if (!listening_) return false;
  const uint8_t* data = host_->receivedData;
  size_t size = host_->receivedDataLength;
  if (size < 2) return false;
  uint16_t word = uint16_t((data[0] << 8) | data[1]);
  uint16_t flags = word & ENET_PROTOCOL_HEADER_FLAG_MASK;
  uint16_t peerId = word & ~(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK);
  // Only a datagram of no peer yet whose first command is a connect opens a handshake;
  // the library drops anything else that names no peer.
  if (peerId != ENET_PROTOCOL_MAXIMUM_PEER_ID) return false;
  size_t header = (flags & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME)
                      ? sizeof(ENetProtocolHeader)
                      : offsetof(ENetProtocolHeader, sentTime);
  if (size < header + sizeof(ENetProtocolConnect)) return false;
  const uint8_t* command = data + header;
  if ((command[0] & ENET_PROTOCOL_COMMAND_MASK) != ENET_PROTOCOL_COMMAND_CONNECT) return false;
  uint32_t connectId = 0;  // as the library keeps it: in wire order
  std::memcpy(&connectId, command + offsetof(ENetProtocolConnect, connectID), sizeof connectId);

  const ENetAddress& from = host_->receivedAddress;
  size_t pendingAll = 0, pendingHere = 0, linksHere = 0;
  for (size_t i = 0; i < host_->peerCount; ++i) {
    const ENetPeer& peer = host_->peers[i];
    if (peer.state == ENET_PEER_STATE_DISCONNECTED) continue;
    bool halfOpen = IsHalfOpen(peer);
    pendingAll += halfOpen;
    if (peer.address.host != from.host) continue;
    // The peer's own resend of its connect: the library knows it and ignores it.
    if (peer.address.port == from.port && peer.connectID == connectId) return false;
    ++linksHere;
    pendingHere += halfOpen;
  }
  const char* bound = nullptr;
  if (pendingHere >= limits_.maxPendingPerAddress) {
    bound = "maxPendingPerAddress";
  } else if (pendingAll >= limits_.maxPendingConnections) {
    bound = "maxPendingConnections";
  } else if (linksHere >= limits_.maxConnectionsPerAddress) {
    bound = "maxConnectionsPerAddress";
  }
  if (bound) Refuse(bound, HostOf(from));
  return bound != nullptr;
}

void EnetTransport::ExpireHandshakes() {
  if (!listening_) return;
  uint32_t now = enet_time_get();
  if (now - lastExpiry_ < 100) return;
  lastExpiry_ = now;
  for (size_t i = 0; i < host_->peerCount; ++i) {
    ENetPeer& peer = host_->peers[i];
    uint32_t& since = pendingSince_[i];
    if (!IsHalfOpen(peer)) {
      since = 0;
    } else if (since == 0) {
      since = now == 0 ? 1 : now;
    } else if (now - since >= limits_.handshakeTimeoutMs &&
               peer.state != ENET_PEER_STATE_CONNECTION_SUCCEEDED) {
      // Freed without a word: a half-open source may not even be the one it claims.
      Refuse("handshakeTimeoutMs", HostOf(peer.address));
      enet_peer_reset(&peer);
      since = 0;
    }
  }
}

int EnetTransport::Service(ENetEvent& event, uint32_t timeoutMs) {
  servicing_ = this;
  int result = enet_host_service(host_, &event, timeoutMs);
  servicing_ = nullptr;
  return result;
}

LinkId EnetTransport::Connect(const std::string& text) {
  LinkId link = nextLink_++;
  std::string hostName;
  uint16_t port = 0;
  ENetAddress address;
  ENetPeer* peer = nullptr;
  if (SplitAddress(text, hostName, port) &&
      enet_address_set_host(&address, hostName.c_str()) == 0) {
    address.port = port;
    peer = enet_host_connect(host_, &address, ChannelCount, 0);
  }
  if (!peer) {
    pending_.push_back({TransportEvent::Kind::Disconnected, link, Channel::Reliable, {}});
    return link;
  }
  peer->data = reinterpret_cast<void*>(uintptr_t(link));
  enet_peer_ping_interval(peer, LinkPingIntervalMs);
  peers_.Put(link, peer);
  return link;
}

ENetPacket* EnetTransport::PacketFor(std::span<const uint8_t> data, uint32_t flags) {
  ENetPacket* last = outgoing_.empty() ? nullptr : outgoing_.back().packet;
  if (last && lastData_ == data.data() && last->dataLength == data.size() && last->flags == flags &&
      std::memcmp(last->data, data.data(), data.size()) == 0) {
    ++last->referenceCount;
    return last;
  }
  ENetPacket* packet = enet_packet_create(data.data(), data.size(), flags);
  if (!packet) return nullptr;
  packet->referenceCount = 1;
  lastData_ = data.data();
  return packet;
}

bool EnetTransport::Send(LinkId link, Channel channel, std::span<const uint8_t> data) {
  ENetPeer* const* found = peers_.Find(link);
  if (!found || closing_.count(link)) return false;
  ENetPeer* peer = *found;
  if (data.size() > host_->maximumPacketSize) return false;
  // What the library would refuse: a link that is not (or no longer) connected.
  if (peer->state != ENET_PEER_STATE_CONNECTED) return false;
  bool reliable = channel == Channel::Reliable;
  uint32_t flags = reliable ? ENET_PACKET_FLAG_RELIABLE : 0;
  if (listening_) {
    ENetPacket* packet = PacketFor(data, flags);
    if (!packet) return false;
    outgoing_.push_back({peer, link, uint8_t(reliable ? 0 : 1), packet});
    return true;
  }
  ENetPacket* packet = enet_packet_create(data.data(), data.size(), flags);
  if (!packet) return false;
  if (enet_peer_send(peer, reliable ? 0 : 1, packet) != 0) {
    enet_packet_destroy(packet);
    return false;
  }
  return true;
}

// The library sends a peer's queued commands on every service call that finds no event
// waiting, which a server makes many times a tick: its messages would leave a few at a
// time. A listening host keeps them until Flush, so each peer's messages of one tick go
// out together, in one datagram as far as they fit.
void EnetTransport::HandOver() {
  for (const Outgoing& o : outgoing_) {
    // The link may have ended since (and its slot even gone to a newcomer): its
    // Disconnected event tells the caller.
    bool same = LinkOf(o.peer) == o.link && o.peer->state == ENET_PEER_STATE_CONNECTED;
    if (!o.packet) {
      if (same) enet_peer_disconnect_later(o.peer, 0);
      continue;
    }
    // Queued, the library holds the packet; refused, nothing does once this send lets go.
    if (same) enet_peer_send(o.peer, o.channel, o.packet);
    Release(o.packet);
  }
  outgoing_.clear();
  lastData_ = nullptr;
}

// A disconnect from the peer is taken in with the datagrams of a service call, before its
// event is polled: the peer is then no longer connected, and takes nothing more.
bool EnetTransport::Ended(LinkId link) const {
  ENetPeer* const* peer = peers_.Find(link);
  if (!peer) return true;
  ENetPeerState state = (*peer)->state;
  return state == ENET_PEER_STATE_ZOMBIE || state == ENET_PEER_STATE_DISCONNECTED ||
         state == ENET_PEER_STATE_ACKNOWLEDGING_DISCONNECT;
}

void EnetTransport::Close(LinkId link) {
  ENetPeer* const* peer = peers_.Find(link);
  if (!peer || closing_.count(link)) return;
  closing_.insert(link);
  // After what was sent on it: a listening host hands both over at Flush, in order.
  if (listening_ && !outgoing_.empty()) {
    outgoing_.push_back({*peer, link, 0, nullptr});
  } else {
    enet_peer_disconnect_later(*peer, 0);
  }
}

bool EnetTransport::Take(ENetEvent& event, TransportEvent& out) {
  switch (event.type) {
    case ENET_EVENT_TYPE_CONNECT: {
      LinkId link = LinkOf(event.peer);
      if (link == 0) {  // a peer connecting to this host
        link = nextLink_++;
        event.peer->data = reinterpret_cast<void*>(uintptr_t(link));
        enet_peer_ping_interval(event.peer, LinkPingIntervalMs);
        peers_.Put(link, event.peer);
      }
      out = {TransportEvent::Kind::Connected, link, Channel::Reliable, {}};
      return true;
    }
    case ENET_EVENT_TYPE_RECEIVE: {
      LinkId link = LinkOf(event.peer);
      bool live = link != 0 && !closing_.count(link);
      if (live) {
        out = {TransportEvent::Kind::Received, link,
               event.channelID == 0 ? Channel::Reliable : Channel::Sequenced,
               std::vector<uint8_t>(event.packet->data,
                                    event.packet->data + event.packet->dataLength)};
      }
      enet_packet_destroy(event.packet);
      return live;
    }
    case ENET_EVENT_TYPE_DISCONNECT: {
      LinkId link = LinkOf(event.peer);
      event.peer->data = nullptr;
      peers_.Erase(link);
      bool reported = link != 0 && !closing_.erase(link);
      if (reported) out = {TransportEvent::Kind::Disconnected, link, Channel::Reliable, {}};
      return reported;
    }
    default:
      return false;
  }
}

void EnetTransport::Wait(uint32_t ms) {
  ENetEvent event;
  TransportEvent out;
  if (Service(event, ms) > 0 && Take(event, out)) pending_.push_back(std::move(out));
  ExpireHandshakes();
}

std::optional<TransportEvent> EnetTransport::Poll() {
  if (!pending_.empty()) {
    TransportEvent e = std::move(pending_.front());
    pending_.pop_front();
    return e;
  }
  ExpireHandshakes();
  ENetEvent event;
  TransportEvent out;
  while (Service(event, 0) > 0) {
    if (Take(event, out)) return out;
  }
  return std::nullopt;
}

// The library's own time-out adapts between 5 and 30 s; a link waits exactly as long as
// its side of the room protocol does.
void EnetTransport::SetTimeout(LinkId link, uint32_t ms) {
  if (ENetPeer* const* peer = peers_.Find(link)) enet_peer_timeout(*peer, 0, ms, ms);
}

void EnetTransport::Flush() {
  HandOver();
  enet_host_flush(host_);
}

}  // namespace egress::room
