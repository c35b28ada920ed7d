/*
 * Runs one client link to a server as a state machine that Service drives: it drains the
 * transport's events, then applies the time rules of the current state. A connect call opens the
 * link, the transport's Connected event sends Hello, and the server's Welcome waits in the inbox
 * until the client takes it and calls Welcomed, which starts pings and time-outs. Pongs and the
 * server's Disconnect act on arrival; other messages wait in order for Take. Close and End both
 * drop the link and the inbox, but only End tells the client's callback.
 */
#include "platform/room/ServerConnection.h"

#include <algorithm>

#include "platform/room/Text.h"
#include "platform/room/Wire.h"

namespace egress::room {

namespace {
// Once the clock has settled, a ping every 2.5 s keeps it and the link: an idle client
// costs the server one small datagram each way per ping. A time-out (the server's or this
// side's own) shorter than four pings' time is pinged more often.
constexpr double PingInterval = 2.5;
constexpr double FastPingInterval = 0.1;  // the first pings after connecting
// The first ping goes out at once and the next seven 0.1 s apart, so the run takes about 0.7 s
// when Service is called often enough.
constexpr int FastPings = 8;
// Seconds from the connect call to Welcomed; Connecting and Authenticating share them.
constexpr double ConnectTimeout = 10.0;
constexpr size_t MaxHeldMessages = 200000;  // waiting while the message queue is off

// True means the message was handed to the transport, not that it arrived.
template <class M>
bool SendOn(ClientTransport* transport, LinkId link, const M& message,
            Channel channel = Channel::Reliable) {
  if (!transport || link == 0) return false;
  transport->Send(link, channel, Encode(message));
  return true;
}
}  // namespace

// The switch has no default, so a compiler that warns about unhandled enumerators points here when
// a state is added.
const char* ClientStateName(ClientState state) {
  switch (state) {
    case ClientState::Disconnected:
      return "Disconnected";
    case ClientState::ProbingRegions:
      return "ProbingRegions";
    case ClientState::Connecting:
      return "Connecting";
    case ClientState::Authenticating:
      return "Authenticating";
    case ClientState::ConnectedToMaster:
      return "ConnectedToMaster";
    case ClientState::Joining:
      return "Joining";
    case ClientState::Joined:
      return "Joined";
    case ClientState::Leaving:
      return "Leaving";
  }
  return "Unknown";
}

const char* PeerStateName(PeerState state) {
  switch (state) {
    case PeerState::Disconnected:
      return "Disconnected";
    case PeerState::Connecting:
      return "Connecting";
    case PeerState::Connected:
      return "Connected";
  }
  return "Unknown";
}

bool ServerConnection::ConnectToRegion(const std::string& region, double now) {
  if (!transport_ || state_ != ClientState::Disconnected || settings_.regions.empty()) return false;
  // Cleared before either path, because a probe reaches SayHello only several Service calls later.
  // Reconnect is what sets it.
  sendToken_ = false;
  if (region.empty() && settings_.regions.size() > 1) {
    state_ = ClientState::ProbingRegions;
    probe_.Start(*transport_, settings_.regions, now);
    return true;
  }
  // The first configured region is the fallback. With eu and us configured, asking for "asia"
  // connects to eu's address with "asia" in Hello.
  const RegionServer* target = &settings_.regions.front();
  for (const auto& r : settings_.regions) {
    if (r.name == region) target = &r;
  }
  // A region that is not configured is still asked for, so the server names the fault.
  return ConnectTo(target->address, region.empty() ? target->name : region, now);
}

// Probing is an allowed state because FinishProbe calls this before leaving it. True means the
// attempt began; success or failure shows up later through Service.
bool ServerConnection::ConnectTo(const std::string& address, const std::string& region,
                                 double now) {
  if (!transport_ ||
      (state_ != ClientState::Disconnected && state_ != ClientState::ProbingRegions)) {
    return false;
  }
  address_ = lobbyAddress_ = address;
  region_ = region;
  state_ = ClientState::Connecting;
  connectStarted_ = now;
  lastCause_ = DisconnectCause::None;
  link_ = transport_->Connect(address);
  return true;
}

bool ServerConnection::Hop(const std::string& address, double now) {
  if (!transport_ || state_ == ClientState::Disconnected || address.empty()) return false;
  // The old link is closed before link_ is overwritten. Events it still has queued then fail the
  // link check in OnTransportEvent.
  if (link_ != 0) transport_->Close(link_);
  // Messages left from the old server would otherwise be taken as the new one's.
  inbox_.clear();
  address_ = address;
  sendToken_ = false;
  state_ = ClientState::Connecting;
  connectStarted_ = now;
  link_ = transport_->Connect(address);
  return true;
}

void ServerConnection::FinishProbe(double now) {
  std::optional<RegionServer> best = probe_.Finish();
  // No region answered, so there is nothing to connect to and the client is told through End.
  if (!best) return End(DisconnectCause::ConnectFailed);
  ConnectTo(best->address, best->name, now);
}

bool ServerConnection::Reconnect(double now) {
  if (token_.empty() || address_.empty() || state_ != ClientState::Disconnected) return false;
  // ConnectTo makes its address the lobby, so after a Hop the real lobby has to be saved here and
  // put back, or AtLobby would turn true on the wrong server.
  std::string address = address_, region = region_, lobby = lobbyAddress_;
  if (!ConnectTo(address, region, now)) return false;
  lobbyAddress_ = lobby;
  // In time although the link is already opening: Hello is sent when Service polls the Connected
  // event.
  sendToken_ = true;
  return true;
}

// The token and addresses stay, so Reconnect still works afterwards.
void ServerConnection::Close() {
  if (state_ == ClientState::Disconnected) return;
  probe_.Stop();
  if (transport_ && link_ != 0) transport_->Close(link_);
  link_ = 0;
  state_ = ClientState::Disconnected;
  inbox_.clear();
  lastCause_ = DisconnectCause::ClientDisconnect;
}

void ServerConnection::End(DisconnectCause cause, const std::string& why) {
  // The first cause wins: a second End, or one after Close, neither changes lastCause_ nor calls
  // back again.
  if (state_ == ClientState::Disconnected) return;
  if (!why.empty() && log_) {
    log_(Printable("room client: the connection to " + address_ +
                   " ends: " + DisconnectCauseName(cause) + ": " + why));
  }
  if (transport_ && link_ != 0) transport_->Close(link_);
  link_ = 0;
  state_ = ClientState::Disconnected;
  inbox_.clear();
  lastCause_ = cause;
  // Called last, with the link and state already cleared, so a connect started inside the callback
  // is not undone here.
  ended_(cause);
}

// The ping interval is a quarter of the server's time-out, at most 2.5 s: 8000 ms gives 8000 /
// 4000 = 2 s, 20000 ms gives 2.5 s. Zero or less also gives 2.5 s.
void ServerConnection::Welcomed(const Welcome& welcome, double now) {
  token_ = welcome.token;
  userId_ = welcome.userId;
  // Often enough that the server never mistakes this client for a silent one.
  pingInterval_ =
      welcome.timeoutMs > 0 ? std::min(PingInterval, welcome.timeoutMs / 4000.0) : PingInterval;
  region_ = welcome.region;
  state_ = ClientState::ConnectedToMaster;
  // The client may take the Welcome long after it arrived; silence counted from the arrival could
  // end the link at once.
  lastHeard_ = now;
  if (background_) {
    AskForKeepAlive();
  } else {
    // A negative time-out would become a huge unsigned one, hence the floor of 0.
    transport_->SetTimeout(link_, static_cast<uint32_t>(std::max(timeoutMs_, 0)));
  }
}

void ServerConnection::SetInBackground(bool background) {
  background_ = background;
  // Before the Welcome is taken only the flag is kept, and Welcomed acts on it.
  if (state_ == ClientState::ConnectedToMaster) AskForKeepAlive();
}

// The server and this side's transport both wait as long as this client may be silent.
void ServerConnection::AskForKeepAlive() {
  int32_t ms = background_ ? backgroundTimeoutMs_ : timeoutMs_;
  transport_->SetTimeout(link_, static_cast<uint32_t>(std::max(ms, 0)));
  SendOn(transport_, link_, KeepAlive{ms});
}

bool ServerConnection::Send(Channel channel, std::span<const uint8_t> bytes) {
  if (!transport_ || link_ == 0) return false;
  transport_->Send(link_, channel, bytes);
  return true;
}

// Needs a transport to be set.
void ServerConnection::Service(double now) {
  // Events come first so that messages which piled up between two calls refresh lastHeard_ before
  // the silence check below.
  while (auto event = transport_->Poll())
    OnTransportEvent(*event, now);

  if (state_ == ClientState::ProbingRegions) {
    if (probe_.Done(now)) FinishProbe(now);
  } else if ((state_ == ClientState::Connecting || state_ == ClientState::Authenticating) &&
             now - connectStarted_ > ConnectTimeout) {
    End(DisconnectCause::ConnectFailed);
  } else if (state_ == ClientState::ConnectedToMaster) {
    // The silence limit also caps the ping interval at a quarter of itself: a 4 s time-out pings
    // every second after the fast run, the default 10 s every 2.5 s.
    double timeout = (background_ ? backgroundTimeoutMs_ : timeoutMs_) / 1000.0;
    if (now - lastHeard_ > timeout) {
      End(DisconnectCause::ClientTimeout);
    } else if (lastPing_ < 0 ||
               now - lastPing_ >= (pingsSent_ < FastPings ? FastPingInterval
                                                          : std::min(pingInterval_, timeout / 4))) {
      Ping(now);
    }
  }
}

void ServerConnection::Ping(double now) {
  lastPing_ = now;
  ++pingsSent_;
  // The ping carries its send time, which the clock gets back as the Pong's clientTime. Sequenced,
  // because a resent ping would measure the resend delay too. The room:: prefix is needed as the
  // method hides the message type.
  SendOn(transport_, link_, room::Ping{now}, Channel::Sequenced);
}

std::optional<QueuedMessage> ServerConnection::Take() {
  if (inbox_.empty()) return std::nullopt;
  QueuedMessage message = std::move(inbox_.front());
  inbox_.pop_front();
  return message;
}

void ServerConnection::OnTransportEvent(const TransportEvent& event, double now) {
  // While probing, the probe sees each event first and keeps those it recognises.
  if (state_ == ClientState::ProbingRegions && probe_.OnEvent(event, now)) return;
  if (event.link != link_ || link_ == 0) return;
  switch (event.kind) {
    case TransportEvent::Kind::Connected:
      return SayHello(now);
    case TransportEvent::Kind::Disconnected:
      // A link lost before it was up is a failed connect; from Authenticating on it is an
      // Exception.
      return End(state_ == ClientState::Connecting ? DisconnectCause::ConnectFailed
                                                   : DisconnectCause::Exception);
    case TransportEvent::Kind::Received:
      return OnReceived(event, now);
  }
}

void ServerConnection::SayHello(double now) {
  state_ = ClientState::Authenticating;
  lastHeard_ = now;
  Hello hello;
  hello.appId = settings_.appId;
  hello.appVersion = settings_.appVersion;
  hello.region = region_;
  hello.nickName = nickName_;
  if (sendToken_) hello.token = token_;
  SendOn(transport_, link_, hello);
}

void ServerConnection::OnReceived(const TransportEvent& event, double now) {
  // Set before decoding, so any packet on this link counts as a sign of life.
  lastHeard_ = now;
  Received<ToClient> received = DecodeAs<ToClient>(event.data);
  if (!received.message) return End(DisconnectCause::ProtocolError, received.error);
  // The clock and the link's end are handled on arrival; the rest waits for the client.
  auto arrive = Overloaded{
      [&](const Pong& m) { clock_.AddSample(m.clientTime, m.serverTime, now); },
      [&](const room::Disconnect& m) { End(m.cause); },
  };
  // The branch is chosen at compile time. A new ToClient type that is not a QueuedMessage needs an
  // overload in arrive, or this does not compile.
  std::visit(
      [&](auto& m) {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, Welcome>) {
          // The clock is seeded on arrival because serverTime would go stale while the Welcome
          // waits in the inbox. Resetting the ping fields restarts the fast run for this server.
          clock_.Reset();
          clock_.Seed(m.serverTime, now);
          lastPing_ = -1;
          pingsSent_ = 0;
          inbox_.push_back(std::move(m));
        } else if constexpr (IsOneOf<M, QueuedMessage>) {
          Hold(std::move(m));
        } else {
          arrive(m);
        }
      },
      *received.message);
}

// At 200000 waiting messages the next one ends the link, and End discards those already held.
void ServerConnection::Hold(QueuedMessage message) {
  if (inbox_.size() >= MaxHeldMessages) {
    return End(DisconnectCause::LimitExceeded, "the server sent more than " +
                                                   std::to_string(MaxHeldMessages) +
                                                   " messages while the message queue was off");
  }
  inbox_.push_back(std::move(message));
}

}  // namespace egress::room
