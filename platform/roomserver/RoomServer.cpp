/*
 * Serves rooms to many links over one transport: Service reads the transport's events under
 * several bounds, and each request ends in a handler here or in the sender's room. An event goes
 * through Take and Arrive to OnReceived and Handle, while answers and the rooms' own messages
 * leave through SendTo. Connections, identities and rooms refer to one another by link, token and
 * name, so they are removed through Erase, ForgetIdentity and RemoveRoom, which keep the counts in
 * step. Dropping a link destroys its Connection, so a reference to it must not be used afterwards.
 * Service has to be called repeatedly, since put-off events and time-outs wait for its next call.
 */
#include "platform/roomserver/RoomServer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>

#include "platform/room/Text.h"

namespace egress::roomserver {

using room::DisconnectCause;
using room::ErrorCode;
using room::MessageId;

namespace {

// "host:port" without the port: the bounds per source count a host.
std::string HostOf(const std::string& address) {
  // The last colon is the one before the port, so a host that holds colons itself keeps them.
  // "host:5055" gives "host", and text without a colon comes back whole.
  auto colon = address.rfind(':');
  return colon == std::string::npos ? address : address.substr(0, colon);
}

// Messages handled between two readings of the clock.
constexpr size_t ClockBatch = 64;
// A server that has not read all its input for this long (seconds) refuses new links.
constexpr double BehindAfter = 0.1;
// Time-outs and time-to-lives are walked this often (seconds).
constexpr double ExpiryInterval = 0.05;

// Rounds up, so a peer is never told a shorter wait than the real one: 1.2 gives "2 s".
std::string Seconds(double seconds) {
  return std::to_string(int64_t(std::ceil(seconds))) + " s";
}

}  // namespace

// The bucket refills at `rate` a second and holds at most one second's worth. With a rate of 100,
// 20 tokens left and half a second gone, it holds min(100, 20 + 50) = 70: taking 80 fails and
// leaves the 70, taking 60 leaves 10. An amount above the rate can never be taken.
bool RoomServer::Bucket::Take(double amount, double rate, double now) {
  tokens = std::min(rate, tokens + (now - last) * rate);
  last = now;
  if (tokens < amount) return false;
  tokens -= amount;
  return true;
}

// A seed other than 0 makes the random sequence repeatable; 0 takes a new seed from the random
// device.
RoomServer::RoomServer(ServerConfig config, room::Transport& transport)
    : config_(std::move(config)),
      transport_(transport),
      rng_(config_.seed != 0 ? config_.seed : std::random_device{}()) {}

RoomServer::~RoomServer() = default;

// Each digit uses the low four bits of one draw, so the number of draws equals the number of
// digits.
std::string RoomServer::RandomHex(int digits) {
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < digits; ++i)
    out.push_back(hex[rng_() & 15]);
  return out;
}

// Lines carry what peers sent (nick names, room names, regions): one of them must never
// start a line of its own or drive the operator's terminal.
void RoomServer::Log(const std::string& line) const {
  if (config_.log) config_.log(room::Printable(line));
}

// Counts the hit and logs it. LogBound alone does not count, which is what Sweep relies on for the
// transport's refusals: Stats adds those from the transport's own totals.
void RoomServer::Bound(const std::string& bound, const std::string& what) {
  bounds_[bound].hits++;
  LogBound(bound, what, 1);
}

// Writes at most five lines per bound in each whole second and sums the rest in `quiet`. Eight
// single hits within one second give five lines and quiet = 3, told as "3 more hits" by the first
// hit of a later second or by Sweep, whichever comes first.
void RoomServer::LogBound(const std::string& bound, const std::string& what, uint64_t count) {
  BoundLog& b = bounds_[bound];
  double second = std::floor(now_);
  if (b.second != second) {
    if (b.quiet > 0) Log("bound " + bound + ": " + std::to_string(b.quiet) + " more hits");
    b.second = second;
    b.lines = 0;
    b.quiet = 0;
  }
  if (b.lines < 5) {
    ++b.lines;
    Log("bound " + bound + ": " + what);
  } else {
    b.quiet += count;
  }
}

void RoomServer::BoundHit(const char* bound, const std::string& what) {
  Bound(bound, what);
}

// The clock stands still here: every reading within the tick gives the same `now`, so the tick
// never sees itself fall behind through its own work.
void RoomServer::Service(double now) {
  Service([now] { return now; });
}

// One tick: put-off events, then new ones from the transport, then expiry, the sweep, failed sends
// and the flush. now_ follows the clock throughout, for the callbacks that are given no time, such
// as ActorGone and Replaced.
void RoomServer::Service(const Clock& clock) {
  double now = now_ = clock();
  ++tick_;
  // At least 1, or a setting of 0 would leave the server reading nothing for good.
  const size_t budget = std::max<uint32_t>(config_.maxMessagesPerTick, 1);
  size_t handled = 0, seen = 0;
  auto read = [&] {
    // Reads the clock on the first event and then on every 64th, so a long tick does not judge
    // rates by the time at which it began.
    if (seen++ % ClockBatch == 0) now = now_ = clock();
  };
  // What earlier ticks put off goes first, in its order.
  std::vector<room::TransportEvent> waiting;
  // Take may push onto deferred_ while this list is walked, so the walk has a list of its own.
  waiting.swap(deferred_);
  size_t next = 0;
  for (; next < waiting.size() && handled < budget; ++next) {
    read();
    handled += Take(waiting[next], now, true) ? 1 : 0;
  }
  if (next < waiting.size()) {
    std::vector<room::TransportEvent> rest(std::make_move_iterator(waiting.begin() + long(next)),
                                           std::make_move_iterator(waiting.end()));
    rest.insert(rest.end(), std::make_move_iterator(deferred_.begin()),
                std::make_move_iterator(deferred_.end()));
    deferred_ = std::move(rest);
  }
  bool drained = false;
  // An event that is put off does not count as handled, so `handled` alone would let a flood of
  // them hold the loop. With a budget of 100 the tick stops polling once it has seen 400 events,
  // the earlier ticks' included.
  while (handled < budget && seen < 4 * budget) {
    read();
    auto event = transport_.Poll();
    if (!event) {
      drained = true;
      break;
    }
    handled += Take(*event, now, false) ? 1 : 0;
  }
  // Handling took time of its own, so the clock is read again before judging how far behind the
  // server is and what has expired.
  now = now_ = clock();
  if (drained) caughtUp_ = now;
  // A burst that a few ticks catch up with is no reason to turn anyone away.
  bool behind = !drained && now - caughtUp_ > BehindAfter;
  // Logged on the change only; while the state lasts, OnHello reports each link it refuses.
  if (behind && !behind_) {
    Bound("maxMessagesPerTick", "the server is behind its input: new links are refused");
  }
  behind_ = behind;
  if (now >= nextExpiry_) {
    nextExpiry_ = now + ExpiryInterval;
    ExpireLinks();
    ExpireRooms(now);
  }
  if (now >= nextSweep_) Sweep(now);
  // Expiry and the sweep come after the last message was settled, and a goodbye sent there can
  // fail too. What is left is handled before the flush.
  DropFailedSends(now);
  transport_.Flush();
}

// True when the event used up a place in the tick's budget, false when it was put off. `putOff`
// marks an event from an earlier tick, which passed Arrive when it first came and must not be
// charged to the rates twice.
bool RoomServer::Take(room::TransportEvent& event, double now, bool putOff) {
  Connection* const* found = byLink_.Find(event.link);
  if (!found || event.kind == room::TransportEvent::Kind::Connected) {
    OnEvent(event, now);
    return true;
  }
  Connection& c = **found;
  // Balances the increment made when the event was put off; if it has to wait again, it is counted
  // again below.
  if (putOff) c.waiting--;
  // The count is reset on the link's first event of a tick, which saves walking all connections at
  // the start of each.
  if (c.tick != tick_) {
    c.tick = tick_;
    c.tickMessages = 0;
  }
  bool received = event.kind == room::TransportEvent::Kind::Received;
  // Bounds are checked on arrival, so what waits for a later tick is bounded by the rate.
  if (received && !putOff && !Arrive(c, event, now)) return true;
  // A new event waits too when its link still has others waiting, or it would overtake them; this
  // holds for a Disconnected as well. With a limit of 50 per tick, a burst of 120 that the rates
  // and the budget allow is handled as 50, 50 and 20.
  if (c.tickMessages >= config_.maxMessagesPerPeerPerTick || (!putOff && c.waiting > 0)) {
    c.waiting++;
    deferred_.push_back(std::move(event));
    return false;
  }
  // Counted before the handling, which may drop the link and leave `c` dangling.
  c.tickMessages++;
  if (received) {
    OnReceived(c, event, now);
    DropFailedSends(now);
  } else {
    OnEvent(event, now);
  }
  return true;
}

// Silence is measured up to caughtUp_, the last time all input had been read, not up to now: a
// message still unread in the transport must not cost its sender the link. Last heard at 1.5 and
// caught up at 12.0 makes 10500 ms.
void RoomServer::ExpireLinks() {
  // Collected first, because Drop erases from the map being walked.
  std::vector<std::pair<room::LinkId, bool>> late;  // link, welcomed
  for (const auto& [link, c] : connections_) {
    if (!c.welcomed && (caughtUp_ - c.connectedAt) * 1000.0 > config_.helloTimeoutMs) {
      late.emplace_back(link, false);
    } else if (c.welcomed && (caughtUp_ - c.lastHeard) * 1000.0 > c.timeoutMs) {
      late.emplace_back(link, true);
    }
  }
  for (auto [link, welcomed] : late) {
    if (welcomed) {
      Drop(link, DisconnectCause::ServerTimeout, "no message within the time-out", now_);
    } else {
      // Unlike a time-out after the welcome, this cause makes Drop remember a cut against the
      // address.
      Drop(link, DisconnectCause::ProtocolError, "no Hello within the time-out", now_);
    }
  }
}

void RoomServer::ExpireRooms(double now) {
  // A copy, since RemoveRoom and the branch below erase from expiring_ during the walk.
  std::vector<Room*> due(expiring_.begin(), expiring_.end());
  for (Room* r : due) {
    if (r->Service(now)) {
      RemoveRoom(*r);
    } else if (!r->Expires()) {
      // A player came back, so nothing is running here; Forget lists the room again when somebody
      // goes away.
      expiring_.erase(r);
    }
  }
}

// Gives back what the room held for its users: one actor for each member still in it, inactive
// ones included, and one room for its creator. The room is destroyed at the end, so `r` must not
// be used after the call.
void RoomServer::RemoveRoom(Room& r) {
  Log("room " + r.Name() + " removed");
  for (const auto& [number, actor] : r.Actors())
    ActorGone(actor.token);
  auto created = roomsOf_.find(r.Creator());
  if (created != roomsOf_.end() && --created->second <= 0) roomsOf_.erase(created);
  // The set holds plain pointers, so the room has to leave it before it is destroyed.
  expiring_.erase(&r);
  // Copies, because the room owns these strings and is destroyed while Remove is given them.
  std::string region = r.Region(), name = r.Name();
  lobby_.Remove(region, name);
}

// The slow housekeeping, at most once a second: forgets unused identities and old cuts, and
// reports what was counted without a line.
void RoomServer::Sweep(double now) {
  nextSweep_ = now + 1;
  for (auto it = users_.begin(); it != users_.end();) {
    // An identity with a connection or an actor stays whatever its age. Otherwise its token can
    // still be presented until tokenLifetimeMs after it was last seen.
    bool unused =
        !it->second.InUse() && (now - it->second.lastSeen) * 1000.0 > config_.tokenLifetimeMs;
    it = unused ? ForgetIdentity(it) : std::next(it);
  }
  for (auto it = cuts_.begin(); it != cuts_.end();) {
    // Kept beyond the wait itself, so that a source cut again soon after still gets a longer one.
    // Once the entry is erased, the next cut counts as a first.
    bool old =
        now >= it->second.until && (now - it->second.last) * 1000.0 > config_.maxCutBackoffMs;
    it = old ? cuts_.erase(it) : std::next(it);
  }
  // The transport gives running totals, so what is new is the difference from the last sweep: 12
  // now and 9 before makes 3 handshakes to report.
  room::TransportRefusals refusals = transport_.Refusals();
  for (const auto& [bound, hits] : refusals.hits) {
    uint64_t before = refusals_.hits[bound];
    if (hits <= before) continue;
    LogBound(bound,
             std::to_string(hits - before) + " handshakes refused, the latest from " +
                 refusals.lastAddress,
             hits - before);
  }
  refusals_ = std::move(refusals);
  for (auto& [bound, b] : bounds_) {
    // Within the current second LogBound may still add to this count, so it is told once the
    // second is over, even if the bound is never hit again.
    if (b.quiet == 0 || b.second == std::floor(now)) continue;
    Log("bound " + bound + ": " + std::to_string(b.quiet) + " more hits");
    b.quiet = 0;
  }
}

// Takes the token out of its address's list as well, so that it no longer counts towards
// maxIdentitiesPerAddress. Returns the next user, which lets Sweep erase as it walks.
std::map<Token, RoomServer::User>::iterator RoomServer::ForgetIdentity(
    std::map<Token, User>::iterator it) {
  auto tokens = identitiesOf_.find(it->second.address);
  if (tokens != identitiesOf_.end()) {
    std::erase(tokens->second, it->first);
    if (tokens->second.empty()) identitiesOf_.erase(tokens);
  }
  return users_.erase(it);
}

void RoomServer::OnEvent(const room::TransportEvent& event, double now) {
  now_ = now;
  switch (event.kind) {
    case room::TransportEvent::Kind::Connected: {
      Connection c;
      c.link = event.link;
      c.address = HostOf(transport_.AddressOf(event.link));
      c.connectedAt = c.lastHeard = now;
      c.timeoutMs = config_.peerTimeoutMs;
      // Both buckets start full, so a new link may send a whole second's worth at once.
      c.messages = {config_.maxMessagesPerSecond, now};
      c.bytes = {config_.maxBytesPerSecond, now};
      Connection& stored = connections_[event.link] = c;
      // byLink_ points into the map's node. A std::map never moves its nodes, so the pointer holds
      // until Erase, which takes it out first.
      byLink_.Put(event.link, &stored);
      Log("link " + std::to_string(event.link) + " connected" +
          (c.address.empty() ? "" : " from " + c.address));
      // Must come last: a source still serving its wait is disconnected here, and `stored` is gone
      // then.
      AdmitSource(stored, now);
      break;
    }
    case room::TransportEvent::Kind::Disconnected: {
      auto it = connections_.find(event.link);
      if (it == connections_.end()) return;
      Log("link " + std::to_string(event.link) + " disconnected");
      // A lost link may come back, so its actor becomes inactive if the room keeps absent players.
      Forget(it->second, true, now);
      Erase(it, now);
      break;
    }
    case room::TransportEvent::Kind::Received: {
      // A late message of a link already dropped finds no connection and is passed over.
      auto it = connections_.find(event.link);
      if (it != connections_.end() && Arrive(it->second, event, now))
        OnReceived(it->second, event, now);
      break;
    }
  }
  DropFailedSends(now);
}

// Only a welcomed link was counted in welcomed_ and in its user's connections, so only that one is
// taken off. lastSeen is set here because the identity's lifetime runs from its last use.
void RoomServer::Erase(std::map<room::LinkId, Connection>::iterator it, double now) {
  const Connection& c = it->second;
  if (c.welcomed) {
    welcomed_--;
    auto user = users_.find(c.token);
    if (user != users_.end()) {
      user->second.connections--;
      user->second.lastSeen = now;
    }
  }
  byLink_.Erase(it->first);
  connections_.erase(it);
}

// Turns away a source that is back before its wait is over; false means that `c` is destroyed. A
// link without a known address is never held back.
bool RoomServer::AdmitSource(Connection& c, double now) {
  auto cut = cuts_.find(c.address);
  if (c.address.empty() || cut == cuts_.end() || now >= cut->second.until) return true;
  std::string wait = Seconds(cut->second.until - now);
  Bound("cutBackoffMs", "link " + std::to_string(c.link) + " from " + c.address +
                            " refused: cut for a fault, it waits " + wait + " more");
  // Disconnect rather than Drop, which would record this refusal as another cut and lengthen the
  // wait with every early try.
  Disconnect(c.link, DisconnectCause::LimitExceeded,
             "connected again too soon after a cut for a fault: wait " + wait, now);
  return false;
}

// Each further cut of an address doubles its wait, up to maxCutBackoffMs. With 1000 ms and a
// maximum of 60000, the waits are 1000, 2000, 4000 and so on; the seventh would be 64000 and
// becomes 60000.
void RoomServer::RememberCut(const std::string& address, double now) {
  if (address.empty()) return;
  Cut& cut = cuts_[address];
  if ((now - cut.last) * 1000.0 > 2.0 * config_.maxCutBackoffMs) cut.count = 0;
  cut.count++;
  cut.last = now;
  double wait = std::min<double>(std::ldexp(config_.cutBackoffMs, std::min(cut.count - 1, 30)),
                                 config_.maxCutBackoffMs);
  cut.until = now + wait / 1000.0;
}

void RoomServer::DropFailedSends(double now) {
  // Disconnecting sends a goodbye to the link and news to its room, and these can fail in turn, so
  // this repeats until nothing new has failed. It ends because a link that is gone is skipped.
  while (!failedSends_.empty()) {
    auto failed = std::move(failedSends_);
    failedSends_.clear();
    for (auto [link, bytes] : failed) {
      // A peer that has gone is settled by its own Disconnected event, without blame.
      if (!connections_.count(link) || transport_.Ended(link)) continue;
      Bound("sendFailed", "link " + std::to_string(link) + ": the transport refused a message of " +
                              std::to_string(bytes) + " bytes");
      // The peer is not at fault for this, so it goes through Disconnect and its address gets no
      // wait.
      Disconnect(link, DisconnectCause::LimitExceeded,
                 "the server could not send a message of " + std::to_string(bytes) + " bytes", now);
    }
  }
}

// Counts a message and holds it to the size and rate bounds. False means that the link was dropped
// and `c` destroyed, so a caller has to stop there.
bool RoomServer::Arrive(Connection& c, const room::TransportEvent& event, double now) {
  stats_.messagesIn++;
  stats_.bytesIn += event.data.size();
  c.lastHeard = now;
  if (event.data.size() > config_.maxMessageBytes) {
    Bound("maxMessageBytes", "link " + std::to_string(c.link) + " sent " +
                                 std::to_string(event.data.size()) + " bytes");
    Drop(c.link, DisconnectCause::LimitExceeded,
         "message of " + std::to_string(event.data.size()) + " bytes is over the limit", now);
    return false;
  }
  // The byte bucket is charged only when the message bucket allowed the message, and the first
  // bound that fails is the one named in the log.
  const char* rate = !c.messages.Take(1, config_.maxMessagesPerSecond, now) ? "maxMessagesPerSecond"
                     : !c.bytes.Take(double(event.data.size()), config_.maxBytesPerSecond, now)
                         ? "maxBytesPerSecond"
                         : nullptr;
  if (rate) {
    Bound(rate, "link " + std::to_string(c.link) + (c.address.empty() ? "" : " from " + c.address) +
                    " cut");
    Drop(c.link, DisconnectCause::LimitExceeded, "over the message rate limit", now);
    return false;
  }
  return true;
}

// Decodes and handles a message that has passed Arrive. `c` may be destroyed on return, as a
// message that cannot be decoded or a bad Hello drops the link.
void RoomServer::OnReceived(Connection& c, const room::TransportEvent& event, double now) {
  room::Received<room::ToServer> received = room::DecodeAs<room::ToServer>(event.data);
  if (!received.message) {
    Drop(c.link, DisconnectCause::ProtocolError, received.error, now);
    return;
  }
  MessageId id = room::IdOf(*received.message);
  // Before the welcome a connection has no user, region or token, which the other handlers count
  // on.
  if (!c.welcomed && id != MessageId::Hello && id != MessageId::Ping) {
    Drop(c.link, DisconnectCause::ProtocolError,
         std::string(room::MessageName(id)) + " before Hello", now);
    return;
  }
  Handle(c, *received.message, now);
}

void RoomServer::Handle(Connection& c, room::ToServer& message, double now) {
  // An identity's lastSeen counts only once it is unused: its last connection or actor
  // going sets it, so no message needs to look the user up.
  if (PlacedElsewhere(c, message, now)) return;
  auto handle = room::Overloaded{
      [&](const room::Hello& m) { OnHello(c, m, now); },
      [&](const room::Ping& m) {
        Send(c, room::Encode(room::Pong{m.clientTime, now}), room::Channel::Sequenced);
      },
      [&](const room::KeepAlive& m) { OnKeepAlive(c, m); },
      [&](const room::JoinLobby&) { OnJoinLobby(c); },
      [&](const room::CreateRoom& m) {
        OnCreate(c, m.name, m.options, now, MessageId::CreateRoom);
      },
      [&](const room::JoinRoom& m) { OnJoin(c, m.name, now, MessageId::JoinRoom); },
      [&](const room::JoinOrCreateRoom& m) { OnJoinOrCreate(c, m, now); },
      [&](const room::JoinRandomRoom& m) { OnJoinRandom(c, m, now); },
      [&](const room::RejoinRoom& m) { OnRejoin(c, m, now); },
      [&](const room::LeaveRoom& m) { OnLeave(c, m.becomeInactive, now); },
  };
  std::visit(
      [&](auto& m) {
        using M = std::decay_t<decltype(m)>;
        // In-room requests are moved, not copied, into the narrower variant that Room::Handle
        // takes, so the message is spent after this.
        if constexpr (room::IsRoomRequest<M>) {
          room::RoomRequest request(std::in_place_type<M>, std::move(m));
          ToRoom(c, request, now);
        } else {
          handle(m);
        }
      },
      message);
}

// True when the request has been answered here. False lets the usual handler go on, perhaps with
// the room name the placer chose, since `message` is changed in place.
bool RoomServer::PlacedElsewhere(Connection& c, room::ToServer& message, double now) {
  MessageId id = room::IdOf(message);
  bool matchmaking = id == MessageId::CreateRoom || id == MessageId::JoinRoom ||
                     id == MessageId::JoinOrCreateRoom || id == MessageId::JoinRandomRoom;
  // A sender already in a room is not placed: the usual handler refuses it with AlreadyInRoom.
  if (!placer_ || !matchmaking || !c.roomName.empty()) return false;
  Placement p = placer_->Place(c.region, message, now);
  switch (p.kind) {
    case Placement::Kind::Here:
      // The room the placer chose here: a random join joins it, a new room takes its name.
      if (p.roomName.empty()) return false;
      // A random join would otherwise search again and could pick another room than the placer
      // did. Failures are still answered as JoinRandomRoom.
      if (id == MessageId::JoinRandomRoom) {
        OnJoin(c, p.roomName, now, MessageId::JoinRandomRoom);
        return true;
      }
      if (auto* create = std::get_if<room::CreateRoom>(&message)) create->name = p.roomName;
      if (auto* either = std::get_if<room::JoinOrCreateRoom>(&message)) either->name = p.roomName;
      return false;
    case Placement::Kind::Redirect:
      Log(c.userId + " sent to " + p.address + " for room " + p.roomName);
      // The connection stays open; the answer carries the request's id and the room's name with
      // the address.
      Send(c, room::Encode(room::Redirect{p.address, static_cast<uint8_t>(id), p.roomName}));
      return true;
    case Placement::Kind::Refuse:
      Fail(c, id, p.code, p.why);
      return true;
  }
  return false;
}

void RoomServer::ToRoom(Connection& c, room::RoomRequest& request, double now) {
  Room* r = RoomOf(c);
  if (!r) {
    // The request's own id goes back with the failure, so the sender can tell which of its
    // requests it answers.
    return Fail(c, room::IdOf(request), ErrorCode::NotInRoom, "not in a room",
                room::RequestIdOf(request));
  }
  r->Handle(c.actor, request, now);
}

// With a time-out of 10000 ms and a maximum of 60000, a wish for 5000 gives 10000 and one for
// 90000 gives 60000. std::clamp requires the first setting to be no greater than the second.
void RoomServer::OnKeepAlive(Connection& c, const room::KeepAlive& m) {
  // Honoured from the server's own time-out up to its maximum, by the transport too.
  c.timeoutMs = std::clamp<double>(m.timeoutMs, config_.peerTimeoutMs, config_.maxPeerTimeoutMs);
  transport_.SetTimeout(c.link, static_cast<uint32_t>(c.timeoutMs));
}

void RoomServer::OnJoinLobby(Connection& c) {
  if (!c.roomName.empty()) {
    return Fail(c, MessageId::JoinLobby, ErrorCode::AlreadyInRoom, "leave the room first");
  }
  c.inLobby = true;
  Send(c, room::Encode(room::LobbyJoined{}));
}

void RoomServer::OnJoinOrCreate(Connection& c, const room::JoinOrCreateRoom& m, double now) {
  if (!c.roomName.empty()) {
    return Fail(c, MessageId::JoinOrCreateRoom, ErrorCode::AlreadyInRoom, "leave the room first");
  }
  // An empty name goes straight to creation, which makes one up. A room that exists but cannot be
  // joined gives a failure and not a second room.
  if (!m.name.empty() && lobby_.Find(c.region, m.name)) {
    return OnJoin(c, m.name, now, MessageId::JoinOrCreateRoom);
  }
  OnCreate(c, m.name, m.options, now, MessageId::JoinOrCreateRoom);
}

// Everything that can refuse the link without an identity is checked first, so a refused Hello
// leaves no new identity behind.
void RoomServer::OnHello(Connection& c, const room::Hello& m, double now) {
  if (c.welcomed) {
    return Drop(c.link, DisconnectCause::ProtocolError, "a second Hello", now);
  }
  if (m.protocolVersion != room::ProtocolVersion) {
    return Drop(c.link, DisconnectCause::AuthenticationFailed,
                "protocol version " + std::to_string(m.protocolVersion) + " is not served", now);
  }
  // An empty setting accepts any application or any version.
  if ((!config_.appId.empty() && m.appId != config_.appId) ||
      (!config_.appVersion.empty() && m.appVersion != config_.appVersion)) {
    return Drop(c.link, DisconnectCause::AuthenticationFailed,
                "application " + m.appId + " " + m.appVersion + " is not served", now);
  }
  if (std::find(config_.regions.begin(), config_.regions.end(), m.region) ==
      config_.regions.end()) {
    return Drop(c.link, DisconnectCause::InvalidRegion, "region '" + m.region + "' is not served",
                now);
  }
  if (m.nickName.size() > config_.maxNickNameBytes) {
    return Drop(c.link, DisconnectCause::AuthenticationFailed, "nick name is too long", now);
  }
  // Only newcomers are turned away while the server is behind; welcomed links go on being served.
  if (behind_) {
    Bound("maxMessagesPerTick", "link " + std::to_string(c.link) + " refused: the server is busy");
    return Disconnect(c.link, DisconnectCause::MaxUsers,
                      "the server is busy; try again in a moment", now);
  }
  if (welcomed_ >= size_t(config_.maxUsers)) {
    Bound("maxUsers", "link " + std::to_string(c.link) + " refused");
    return Drop(c.link, DisconnectCause::MaxUsers, "the server is full", now);
  }
  Token token;
  if (m.token.empty()) {
    token = NewIdentity(c, now);
    // NewIdentity has already dropped the link, so `c` no longer exists.
    if (token.Empty()) return;
  } else if (auto presented = Token::FromHex(m.token); !presented || presented->Empty()) {
    return Drop(c.link, DisconnectCause::AuthenticationFailed, "malformed token", now);
  } else if (token = *presented; !users_.count(token)) {
    return Drop(c.link, DisconnectCause::AuthenticationTicketExpired,
                "the identity has expired; connect afresh", now);
  }
  // This link is not marked welcomed yet, so it cannot be among the ones closed to make room for
  // it.
  if (users_[token].connections >= config_.maxConnectionsPerUser) MakeRoomForConnection(token, now);
  User& user = users_[token];
  user.lastSeen = now;
  user.connections++;
  welcomed_++;
  c.welcomed = true;
  c.token = token;
  c.userId = user.userId;
  c.nickName = m.nickName;
  c.region = m.region;
  // Numbers the user's connections in order: MakeRoomForConnection closes the lowest first, and a
  // room ignores the late close of one that a newer connection has replaced.
  c.generation = ++user.generation;
  transport_.SetTimeout(c.link, static_cast<uint32_t>(c.timeoutMs));
  Log("link " + std::to_string(c.link) + " welcomed as " + c.userId + " (" + c.nickName + ") in " +
      c.region);
  Send(c,
       room::Encode(room::Welcome{token.Hex(), user.userId, c.region, now, config_.peerTimeoutMs}));
}

// Makes a user with a fresh token. At the address's limit its oldest unused identity gives way; if
// all are in use, the link is dropped and the token returned is empty. A link without a known
// address has no such limit.
Token RoomServer::NewIdentity(Connection& c, double now) {
  if (!c.address.empty()) {
    auto& tokens = identitiesOf_[c.address];
    if (tokens.size() >= size_t(config_.maxIdentitiesPerAddress)) {
      // Tokens are appended as they are made, so the first unused one is the oldest.
      auto unused = std::find_if(tokens.begin(), tokens.end(),
                                 [&](const Token& t) { return !users_[t].InUse(); });
      std::string limit = std::to_string(config_.maxIdentitiesPerAddress);
      if (unused == tokens.end()) {
        Bound("maxIdentitiesPerAddress", "link " + std::to_string(c.link) + " from " + c.address +
                                             " refused: " + limit +
                                             " identities of that address are in use");
        Drop(c.link, DisconnectCause::LimitExceeded,
             "this address holds its maximum of " + limit + " identities", now);
        return {};
      }
      Bound("maxIdentitiesPerAddress", c.address +
                                           " made another identity: its oldest unused one (" +
                                           users_[*unused].userId + ") is forgotten");
      ForgetIdentity(users_.find(*unused));
    }
  }
  Token token;
  // Drawn again while empty or already taken. Each step writes eight bytes, so the token's size
  // has to be a multiple of 8.
  while (token.Empty() || users_.count(token)) {
    for (size_t i = 0; i < token.bytes.size(); i += 8) {
      uint64_t bits = rng_();
      std::memcpy(token.bytes.data() + i, &bits, 8);
    }
  }
  User& user = users_[token];
  // 15 characters: a user id is held by its connections, its identity and its actor
  // without an allocation.
  user.userId = "u" + RandomHex(14);
  user.address = c.address;
  user.lastSeen = now;
  // Looked up afresh, because ForgetIdentity erases the address's list when it takes out the last
  // token.
  if (!c.address.empty()) identitiesOf_[c.address].push_back(token);
  return token;
}

// Closes the user's oldest connections until one more fits within the limit. Their actors become
// inactive where the room keeps absent players, so the user can rejoin.
void RoomServer::MakeRoomForConnection(const Token& token, double now) {
  std::vector<std::pair<uint32_t, room::LinkId>> older;  // generation, link
  for (const auto& [link, other] : connections_) {
    if (other.welcomed && other.token == token) older.emplace_back(other.generation, link);
  }
  std::sort(older.begin(), older.end());
  // With a limit of 3 and 3 older links, 4 - min(4, 3) = 1 has to go; with 2 older ones, 3 -
  // min(3, 3) = 0. The min keeps the unsigned difference from wrapping below zero.
  size_t excess =
      older.size() + 1 - std::min(older.size() + 1, size_t(config_.maxConnectionsPerUser));
  for (size_t i = 0; i < excess; ++i) {
    Bound("maxConnectionsPerUser", users_[token].userId + " connected again: its link " +
                                       std::to_string(older[i].second) + " is closed");
    Disconnect(older[i].second, DisconnectCause::ServerLogic,
               "the same user connected again; its oldest connection is closed", now);
  }
}

void RoomServer::Fail(Connection& c, MessageId op, ErrorCode code, const std::string& why,
                      int32_t requestId) {
  Send(c, room::Encode(room::OperationFailed{static_cast<uint8_t>(op), code, why, requestId}));
}

// The cached pointer may only be followed after the removal count is found unchanged, as the room
// may have been destroyed since. If it was found at 7 removals and any room goes, the count is 8
// and the next message looks the name up again.
Room* RoomServer::RoomOf(Connection& c) {
  if (c.roomName.empty()) return nullptr;
  // Every message of a player looks its room up: the one found before is still there
  // while the lobby has removed no room, and still the one named while its name is.
  if (c.room && c.roomRemovals == lobby_.Removals() && c.room->Name() == c.roomName &&
      c.room->Region() == c.region) {
    return c.room;
  }
  Room* r = lobby_.Find(c.region, c.roomName);
  c.room = r;
  c.roomRemovals = lobby_.Removals();
  // The room is gone, so the connection is free to enter another.
  if (!r) c.roomName.clear(), c.actor = 0;
  return r;
}

// The callers have made sure that the connection is in no room and that the room takes this
// member.
void RoomServer::EnterRoom(Connection& c, Room& r, double now) {
  Member member{c.link, c.token, c.userId, c.nickName, c.generation};
  c.roomName = r.Name();
  c.inLobby = false;
  c.actor = r.Join(member, now);
  // ActorGone takes this off again when the actor leaves for good, not when it merely becomes
  // inactive.
  if (auto user = users_.find(c.token); user != users_.end()) user->second.actors++;
  Log(c.userId + " joined " + r.Name() + " as actor " + std::to_string(c.actor));
}

// The room is added only after every check has passed, so a refused request leaves nothing behind.
// `options` is a copy, fitted to the server's limits and then moved into the room.
void RoomServer::OnCreate(Connection& c, const std::string& requested, room::RoomOptions options,
                          double now, MessageId op) {
  if (!c.roomName.empty()) return Fail(c, op, ErrorCode::AlreadyInRoom, "leave the room first");
  std::string name = requested;
  if (name.empty()) {
    do
      name = RandomHex(12);
    while (lobby_.Find(c.region, name));
  }
  if (name.size() > config_.maxRoomNameBytes) {
    return Fail(c, op, ErrorCode::InvalidArgument, "room name is longer than the limit");
  }
  if (lobby_.Find(c.region, name)) {
    return Fail(c, op, ErrorCode::RoomExists, "room " + name + " exists");
  }
  if (lobby_.Count(c.region) >= size_t(config_.maxRoomsPerRegion)) {
    Bound("maxRoomsPerRegion", c.userId + " creates a room in " + c.region + ": refused");
    return Fail(c, op, ErrorCode::LimitExceeded, "the region holds its maximum of rooms");
  }
  if (auto mine = roomsOf_.find(c.token);
      mine != roomsOf_.end() && mine->second >= config_.maxRoomsPerUser) {
    std::string limit = std::to_string(config_.maxRoomsPerUser);
    Bound("maxRoomsPerUser", c.userId + " creates a room: refused, it holds " + limit);
    return Fail(c, op, ErrorCode::LimitExceeded,
                "this user holds its maximum of " + limit + " rooms");
  }
  // 0 asks for as many players as the server allows.
  if (options.maxPlayers == 0) options.maxPlayers = config_.maxPlayersPerRoom;
  if (options.maxPlayers > config_.maxPlayersPerRoom) {
    return Fail(c, op, ErrorCode::InvalidArgument,
                "at most " + std::to_string(config_.maxPlayersPerRoom) + " players per room");
  }
  // A negative time means as long as the server allows. With a maximum of 300000, both -1 and
  // 400000 become 300000, while 0 stays and lets an absent player go at once.
  if (options.playerTtlMs < 0 || options.playerTtlMs > config_.maxPlayerTtlMs) {
    options.playerTtlMs = config_.maxPlayerTtlMs;
  }
  options.emptyRoomTtlMs = std::min(options.emptyRoomTtlMs, config_.maxEmptyRoomTtlMs);
  if (EncodedSize(options.customProperties) > config_.maxPropertyBytes) {
    Bound("maxPropertyBytes", c.userId + " creates room " + name + ": properties refused");
    return Fail(c, op, ErrorCode::LimitExceeded, "room properties are over the limit");
  }
  // A table small on the wire can be large in memory: a thousand zeros take about 1000 bytes
  // encoded and about 40000 as values, so both sizes are bounded.
  if (HeldBytes(options.customProperties) > config_.maxRoomBytes) {
    Bound("maxRoomBytes", c.userId + " creates room " + name + ": properties refused");
    return Fail(c, op, ErrorCode::LimitExceeded, "room properties are over the room's bound");
  }
  // The room keeps references to config_ and to this server as its output, so both have to outlive
  // it.
  Room* r = lobby_.Add(std::make_unique<Room>(c.region, name, std::move(options), config_, *this));
  roomsOf_[c.token]++;
  Log("room " + name + " created in " + c.region);
  EnterRoom(c, *r, now);
}

// `op` is the request being answered, since joins by name, join-or-create and placed random joins
// all end here.
void RoomServer::OnJoin(Connection& c, const std::string& name, double now, MessageId op) {
  if (!c.roomName.empty()) return Fail(c, op, ErrorCode::AlreadyInRoom, "leave the room first");
  Room* r = lobby_.Find(c.region, name);
  if (!r) return Fail(c, op, ErrorCode::RoomNotFound, "room " + name + " does not exist");
  std::string why;
  ErrorCode code = r->CanJoin(c.token, why);
  if (code != ErrorCode::Ok) return Fail(c, op, code, why);
  EnterRoom(c, *r, now);
}

void RoomServer::OnJoinRandom(Connection& c, const room::JoinRandomRoom& m, double now) {
  if (!c.roomName.empty()) {
    return Fail(c, MessageId::JoinRandomRoom, ErrorCode::AlreadyInRoom, "leave the room first");
  }
  Room* r = lobby_.FindRandom(c.region, m.expected, m.expectedMaxPlayers);
  std::string why;
  // Only the oldest suitable room is tried. If it refuses this user, the answer is NoMatchFound
  // whatever the reason was.
  if (!r || r->CanJoin(c.token, why) != ErrorCode::Ok) {
    return Fail(c, MessageId::JoinRandomRoom, ErrorCode::NoMatchFound, "no match found");
  }
  EnterRoom(c, *r, now);
}

void RoomServer::OnRejoin(Connection& c, const room::RejoinRoom& m, double now) {
  if (!c.roomName.empty()) {
    return Fail(c, MessageId::RejoinRoom, ErrorCode::AlreadyInRoom, "leave the room first");
  }
  Room* r = lobby_.Find(c.region, m.name);
  if (!r)
    return Fail(c, MessageId::RejoinRoom, ErrorCode::RoomNotFound,
                "room " + m.name + " does not exist");
  Member member{c.link, c.token, c.userId, c.nickName, c.generation};
  c.roomName = r->Name();
  c.inLobby = false;
  // This may close the user's older connection through Replaced, which leaves `c` valid, as
  // erasing from a std::map touches no other node. The actor was counted for its user when it
  // first joined, so it is not counted again.
  c.actor = r->Rejoin(member, now);
  if (c.actor == 0) {
    // Undoes the name set above, or the connection would seem to be in a room without an actor.
    c.roomName.clear();
    return Fail(c, MessageId::RejoinRoom, ErrorCode::RejoinRefused,
                "no actor of this user waits in room " + m.name);
  }
  Log(c.userId + " rejoined " + r->Name() + " as actor " + std::to_string(c.actor));
}

void RoomServer::OnLeave(Connection& c, bool becomeInactive, double now) {
  // RoomOf rather than the name alone, which may be that of a room removed since.
  if (!RoomOf(c)) return Fail(c, MessageId::LeaveRoom, ErrorCode::NotInRoom, "not in a room");
  Forget(c, becomeInactive, now);
  Send(c, room::Encode(room::RoomLeft{}));
}

// Takes the connection out of its room, if it is in one, and removes the room when that ends it.
// The connection itself stays, for OnLeave to answer or for Disconnect to erase.
void RoomServer::Forget(Connection& c, bool becomeInactive, double now) {
  if (Room* r = RoomOf(c)) {
    Log(c.userId + (becomeInactive ? " went away from " : " left ") + r->Name());
    r->Detach(c.actor, c.generation, becomeInactive, now);
    // Cleared before the room may be destroyed. c.room can be left dangling, but RoomOf does not
    // follow it without a name and an unchanged removal count.
    c.roomName.clear();
    c.actor = 0;
    // A time-to-live of 0 ends at once; the others are walked on their timer.
    if (r->Service(now)) {
      RemoveRoom(*r);
    } else if (r->Expires()) {
      expiring_.insert(r);
    }
  }
  c.roomName.clear();
  c.actor = 0;
}

// Disconnects and, for a broken limit or protocol, also makes the address wait before it may
// return. Where the peer is not to blame, Disconnect is called directly or another cause is given.
void RoomServer::Drop(room::LinkId link, DisconnectCause cause, const std::string& why,
                      double now) {
  auto it = connections_.find(link);
  if (it == connections_.end()) return;
  if (cause == DisconnectCause::LimitExceeded || cause == DisconnectCause::ProtocolError) {
    RememberCut(it->second.address, now);
  }
  Disconnect(link, cause, why, now);
}

void RoomServer::ActorGone(const Token& token) {
  auto user = users_.find(token);
  if (user == users_.end()) return;
  user->second.actors--;
  // The room's callback brings no time, so the tick's own is used; the identity's lifetime starts
  // here if this was its last tie.
  user->second.lastSeen = now_;
}

// The order matters: the goodbye goes out while the link is open, the actor leaves its room while
// the connection still names it, and the entry is erased last. The caller's reference to the
// connection is dangling afterwards.
void RoomServer::Disconnect(room::LinkId link, DisconnectCause cause, const std::string& why,
                            double now) {
  auto it = connections_.find(link);
  if (it == connections_.end()) return;
  Connection& c = it->second;
  // Every cause but a time-out counts here, so replaced connections and a shutdown add to it too.
  if (cause != DisconnectCause::ServerTimeout) stats_.refused++;
  Log("link " + std::to_string(link) + " dropped: " + room::DisconnectCauseName(cause) + ": " +
      why);
  Send(c, room::Encode(room::Disconnect{cause, why}));
  Forget(c, true, now);
  transport_.Close(link);
  Erase(connections_.find(link), now);
}

void RoomServer::Replaced(room::LinkId link) {
  auto it = connections_.find(link);
  if (it == connections_.end()) return;
  // The actor already belongs to the newer connection: close this one without touching it.
  it->second.roomName.clear();
  // With no room named, Forget neither services nor removes the room, which is still in the middle
  // of the call that led here.
  it->second.actor = 0;
  Drop(link, DisconnectCause::ServerLogic, "replaced by a newer connection of the same user", now_);
}

void RoomServer::Shutdown(const std::string& why) {
  // Collected first, because Disconnect erases from connections_.
  std::vector<room::LinkId> links;
  for (const auto& [link, c] : connections_)
    links.push_back(link);
  for (auto link : links)
    Disconnect(link, DisconnectCause::ServerLogic, why, now_);
  // All links are closed by now, so there is nothing left to settle for these.
  failedSends_.clear();
  transport_.Flush();
}

void RoomServer::Send(Connection& c, const room::Bytes& bytes, room::Channel channel) {
  SendTo(c.link, channel, bytes);
}

void RoomServer::SendTo(room::LinkId link, room::Channel channel, const room::Bytes& bytes) {
  // No message is lost without a word: the link is closed with a cause once the current
  // message is handled (closing it here would change the room under its sender).
  if (!transport_.Send(link, channel, bytes)) {
    // Only noted here and not counted as sent; DropFailedSends acts on it later.
    failedSends_.emplace_back(link, bytes.size());
    return;
  }
  stats_.messagesOut++;
  stats_.bytesOut += bytes.size();
}

ServerStats RoomServer::Stats() const {
  ServerStats s = stats_;
  s.connections = connections_.size();
  s.rooms = lobby_.Count();
  s.players = 0;
  // Players are the active actors; inactive ones hold a place in their room but are not counted.
  lobby_.ForEach([&](const Room& r) { s.players += r.ActiveCount(); });
  s.identities = users_.size();
  for (const auto& [bound, b] : bounds_) {
    // LogBound also makes entries for the transport's bounds, with no hits of their own; their
    // totals are added from the transport below.
    if (b.hits > 0) s.bounds[bound] = b.hits;
  }
  for (const auto& [bound, hits] : transport_.Refusals().hits)
    s.bounds[bound] += hits;
  return s;
}

std::string RoomServer::StatusJson() const {
  ServerStats s = Stats();
  nlohmann::json out = {{"connections", s.connections}, {"rooms", s.rooms},
                        {"players", s.players},         {"messagesIn", s.messagesIn},
                        {"messagesOut", s.messagesOut}, {"bytesIn", s.bytesIn},
                        {"bytesOut", s.bytesOut},       {"refused", s.refused},
                        {"identities", s.identities},   {"bounds", s.bounds}};
  nlohmann::json rooms = nlohmann::json::array();
  lobby_.ForEach([&](const Room& r) {
    rooms.push_back({{"region", r.Region()},
                     {"name", r.Name()},
                     {"active", r.ActiveCount()},
                     {"slots", r.SlotCount()},
                     {"maxPlayers", r.Options().maxPlayers},
                     {"master", r.Master()},
                     {"objects", r.ObjectCount()},
                     {"bufferedCalls", r.BufferedCount()},
                     {"bytes", r.StateBytes()}});
  });
  out["roomList"] = rooms;
  // Gives a single line. Room names come from peers and may not be valid UTF-8, for which dump
  // would throw by default; bad bytes are replaced instead.
  return out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace egress::roomserver
