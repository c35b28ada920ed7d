/*
 * Simulates a network in one process: connects, sends and closes become events in the receiver's
 * inbox, sorted by due time, and PollFor hands them out once the virtual clock reaches them.
 * Endpoints and links sit in vectors that only grow and are named by index, so an index stays
 * valid for good while a reference may not survive a push_back. Each SimEndpoint is a thin handle
 * holding a reference to the network, which must outlive it. Jitter and loss draw from one seeded
 * generator, so their outcome depends on the order of sends.
 */
#include "platform/room/SimNetwork.h"

namespace egress::room {

// One endpoint of the simulated network, server or client.
class SimEndpoint : public ClientTransport {
 public:
  SimEndpoint(SimNetwork& net, int index) : net_(net), index_(index) {}
  ~SimEndpoint() override { net_.RemoveEndpoint(index_); }
  bool Send(LinkId link, Channel channel, std::span<const uint8_t> data) override {
    return net_.SendFrom(index_, link, channel, data);
  }
  std::string AddressOf(LinkId link) const override { return net_.AddressFrom(index_, link); }
  void Close(LinkId link) override { net_.CloseFrom(index_, link); }
  std::optional<TransportEvent> Poll() override { return net_.PollFor(index_); }
  LinkId Connect(const std::string& address) override { return net_.ConnectFrom(index_, address); }

 private:
  SimNetwork& net_;
  int index_;
};

SimNetwork::SimNetwork(uint64_t seed) : rng_(seed) {}
SimNetwork::~SimNetwork() = default;

void SimNetwork::SetTime(double now) {
  // Time never runs backwards; an earlier value is ignored.
  if (now > now_) now_ = now;
}

std::unique_ptr<Transport> SimNetwork::Listen(const std::string& address) {
  int index = AddEndpoint(address, true);
  // A second Listen on the same address takes it over for new connects; links to the first
  // endpoint stay with it.
  listeners_[address] = index;
  return std::make_unique<SimEndpoint>(*this, index);
}

std::unique_ptr<ClientTransport> SimNetwork::CreateClient(const std::string& name,
                                                          const std::string& host) {
  int index = AddEndpoint(name, false);
  endpoints_[index].host = host.empty() ? name : host;
  return std::make_unique<SimEndpoint>(*this, index);
}

// The peer's endpoint index serves as the port: a client "c1" at index 2 reads "c1:2". The result
// is empty for an unknown or closed link and for a connect that found no listener.
std::string SimNetwork::AddressFrom(int endpoint, LinkId local) const {
  const Endpoint& ep = endpoints_[endpoint];
  auto it = ep.links.find(local);
  if (it == ep.links.end()) return {};
  const Link& link = links_[it->second];
  int other = link.endpoint[0] == endpoint ? link.endpoint[1] : link.endpoint[0];
  if (other < 0) return {};
  const Endpoint& peer = endpoints_[other];
  return (peer.host.empty() ? peer.name : peer.host) + ":" + std::to_string(other);
}

void SimNetwork::SetConditions(const std::string& client, const LinkConditions& conditions) {
  conditions_[client] = conditions;
}

void SimNetwork::SetCut(const std::string& client, bool cut) {
  cut_[client] = cut;
}

void SimNetwork::Break(const std::string& client) {
  for (uint32_t i = 0; i < links_.size(); ++i) {
    Link& link = links_[i];
    // An open link has both endpoints set, since a connect without a listener is stored closed.
    // That makes both lookups below valid.
    if (!link.open || link.client != client) continue;
    link.open = false;
    for (int side = 0; side < 2; ++side) {
      TransportEvent e{TransportEvent::Kind::Disconnected, link.id[side], Channel::Reliable, {}};
      Endpoint& ep = endpoints_[link.endpoint[side]];
      // Due at once, whatever the latency. Packets due later stay queued behind this event and are
      // dropped, because PollFor forgets the link id when it hands out Disconnected.
      ep.inbox.emplace(std::make_pair(now_, order_++), Packet{std::move(e), 0, i});
    }
  }
}

int SimNetwork::AddEndpoint(const std::string& name, bool listening) {
  Endpoint ep;
  ep.name = name;
  ep.listening = listening;
  endpoints_.push_back(std::move(ep));
  return static_cast<int>(endpoints_.size() - 1);
}

void SimNetwork::RemoveEndpoint(int endpoint) {
  Endpoint& ep = endpoints_[endpoint];
  // The slot is kept, not erased, so the indices of other endpoints and those stored in links stay
  // right.
  ep.alive = false;
  ep.inbox.clear();
  if (ep.listening) {
    auto it = listeners_.find(ep.name);
    // The address may by now belong to a newer listener, which must stay registered.
    if (it != listeners_.end() && it->second == endpoint) listeners_.erase(it);
  }
  // A vanished host tells nobody: its peers find out by their time-outs.
  for (auto& [id, index] : ep.links)
    links_[index].open = false;
}

// Looked up for each send, so a change affects later packets and not those already queued.
const LinkConditions& SimNetwork::ConditionsOf(const Link& link) const {
  auto it = conditions_.find(link.client);
  return it == conditions_.end() ? defaults_ : it->second;
}

bool SimNetwork::IsCut(const Link& link) const {
  auto it = cut_.find(link.client);
  return it != cut_.end() && it->second;
}

double SimNetwork::Delay(const LinkConditions& c) {
  // Without jitter no random number is drawn, so turning jitter on shifts the later loss draws as
  // well.
  double jitter = c.jitter > 0 ? std::uniform_real_distribution<double>(0, c.jitter)(rng_) : 0;
  return c.latency + jitter;
}

LinkId SimNetwork::ConnectFrom(int endpoint, const std::string& address) {
  Endpoint& ep = endpoints_[endpoint];
  // Ids count from 1 per endpoint, which leaves 0 free to mean no link.
  LinkId local = ep.nextLink++;
  Link link;
  link.client = ep.name;
  link.endpoint[0] = endpoint;
  link.id[0] = local;
  auto listener = listeners_.find(address);
  uint32_t index = static_cast<uint32_t>(links_.size());
  // The index is taken before the push_back, so each path below must add exactly this one link.
  ep.links[local] = index;
  if (listener == listeners_.end()) {
    // A connect to an unknown address still returns an id. The refusal arrives as Disconnected
    // after a round trip: 0.1 s at 0.05 s latency.
    link.open = false;
    links_.push_back(link);
    TransportEvent e{TransportEvent::Kind::Disconnected, local, Channel::Reliable, {}};
    ep.inbox.emplace(std::make_pair(now_ + ConditionsOf(link).latency * 2, order_++),
                     Packet{std::move(e), 0, index});
    return local;
  }
  Endpoint& server = endpoints_[listener->second];
  link.endpoint[1] = listener->second;
  link.id[1] = server.nextLink++;
  server.links[link.id[1]] = index;
  // Stored before Deliver, which finds the link by its index.
  links_.push_back(link);
  double oneWay = ConditionsOf(link).latency;
  // The server learns of the link after one latency and the client after two, as if an answer had
  // travelled back.
  Deliver(index, 1, {TransportEvent::Kind::Connected, link.id[1], Channel::Reliable, {}},
          Channel::Reliable, oneWay);
  Deliver(index, 0, {TransportEvent::Kind::Connected, local, Channel::Reliable, {}},
          Channel::Reliable, oneWay * 2);
  return local;
}

// The side is the receiver's: 0 for the client, 1 for the server.
void SimNetwork::Deliver(uint32_t linkIndex, int side, TransportEvent event, Channel channel,
                         double delay, uint32_t seq) {
  Link& link = links_[linkIndex];
  double due = now_ + delay;
  if (channel == Channel::Reliable) {
    // A reliable packet is never due before the previous one to the same side. If that one was
    // resent and is due at 1.16, one due at 1.05 is moved to 1.16, and the rising order_ keeps
    // them in sequence. Sequenced packets skip this and may overtake.
    due = std::max(due, link.lastReliable[side]);
    link.lastReliable[side] = due;
  }
  Endpoint& ep = endpoints_[link.endpoint[side]];
  ep.inbox.emplace(std::make_pair(due, order_++), Packet{std::move(event), seq, linkIndex});
}

// False means refused: unknown or closed link, or too large. A packet lost on the way still
// returns true.
bool SimNetwork::SendFrom(int endpoint, LinkId local, Channel channel,
                          std::span<const uint8_t> data) {
  Endpoint& ep = endpoints_[endpoint];
  auto it = ep.links.find(local);
  if (it == ep.links.end() || data.size() > maxPacketBytes_) return false;
  Link& link = links_[it->second];
  if (!link.open) return false;
  int to = link.endpoint[0] == endpoint ? 1 : 0;
  // A cut link or a vanished peer loses the packet on the way: the sender cannot tell.
  if (IsCut(link) || !endpoints_[link.endpoint[to]].alive) {
    ++dropped_;
    return true;
  }
  const LinkConditions& c = ConditionsOf(link);
  double delay = Delay(c);
  bool lost = c.loss > 0 && std::uniform_real_distribution<double>(0, 1)(rng_) < c.loss;
  if (channel == Channel::Sequenced && lost) {
    ++dropped_;
    return true;
  }
  // With 0.05 s latency and no jitter, a lost reliable packet takes 0.05 + 0.1 + 0.01 = 0.16 s.
  if (lost) delay += 2 * c.latency + 0.01;  // resent after a missed acknowledgement
  TransportEvent e{TransportEvent::Kind::Received, link.id[to], channel,
                   std::vector<uint8_t>(data.begin(), data.end())};
  // Numbered per receiver from 1, because seqSeen starts at 0 and PollFor drops anything not above
  // it.
  uint32_t seq = channel == Channel::Sequenced ? ++link.seqSent[to] : 0;
  Deliver(it->second, to, std::move(e), channel, delay, seq);
  return true;
}

void SimNetwork::CloseFrom(int endpoint, LinkId local) {
  Endpoint& ep = endpoints_[endpoint];
  auto it = ep.links.find(local);
  if (it == ep.links.end()) return;
  uint32_t index = it->second;
  // With the id gone, data still on its way to this side is dropped when polled.
  ep.links.erase(it);
  Link& link = links_[index];
  if (!link.open) return;
  link.open = false;
  int to = link.endpoint[0] == endpoint ? 1 : 0;
  if (link.endpoint[to] < 0 || IsCut(link)) return;
  // Reliable data sent before the close still arrives first: PollFor does not look at open, and
  // this event is due no earlier than the last reliable packet.
  Deliver(index, to, {TransportEvent::Kind::Disconnected, link.id[to], Channel::Reliable, {}},
          Channel::Reliable, ConditionsOf(link).latency);
}

std::optional<TransportEvent> SimNetwork::PollFor(int endpoint) {
  Endpoint& ep = endpoints_[endpoint];
  while (!ep.inbox.empty()) {
    auto first = ep.inbox.begin();
    // The inbox is sorted by due time, so if the first packet is not due, none is.
    if (first->first.first > now_) return std::nullopt;
    Packet packet = std::move(first->second);
    ep.inbox.erase(first);
    Link& link = links_[packet.linkIndex];
    int side = link.endpoint[0] == endpoint ? 0 : 1;
    bool received = packet.event.kind == TransportEvent::Kind::Received;
    // The cut is tested again on receipt, so packets already under way when the link is cut are
    // lost too.
    if (received && (IsCut(link) || !ep.links.count(packet.event.link))) {
      ++dropped_;
      continue;
    }
    if (received && packet.event.channel == Channel::Sequenced) {
      // Once packet 5 is delivered, a late packet 4 is dropped; gaps are accepted.
      if (packet.seq <= link.seqSeen[side]) {
        ++dropped_;
        continue;
      }
      link.seqSeen[side] = packet.seq;
    }
    if (packet.event.kind == TransportEvent::Kind::Disconnected) ep.links.erase(packet.event.link);
    if (received) ++delivered_;
    return std::move(packet.event);
  }
  return std::nullopt;
}

}  // namespace egress::room
