#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/room/ClockSync.h"
#include "platform/room/Messages.h"
#include "platform/room/RegionProbe.h"
#include "platform/room/Transport.h"

namespace egress::room {

// How to reach the service. An empty fixed region picks the configured region with the
// best round trip.
struct AppSettings {
  std::string appId;
  std::string appVersion;
  std::string fixedRegion;
  std::vector<RegionServer> regions;
};

// A room client's state: its connection's (Disconnected .. ConnectedToMaster), then its
// room's (Joining .. Leaving).
enum class ClientState {
  Disconnected,
  ProbingRegions,
  Connecting,
  Authenticating,
  ConnectedToMaster,
  Joining,
  Joined,
  Leaving,
};
enum class PeerState { Disconnected, Connecting, Connected };
const char* ClientStateName(ClientState state);
const char* PeerStateName(PeerState state);

// A room client's link to its server, knowing nothing of rooms: it picks the region
// (probing them when none is fixed), says Hello, keeps the shared clock with pings, asks the
// server to wait as long as this client may be silent, and ends the link when the server
// falls silent or sends what a client does not take (named in the log). What arrives is
// held in order until the client takes it. It runs on the clock the client passes in.
//
// Its state runs Disconnected, ProbingRegions, Connecting, Authenticating and, once the
// client has taken the server's Welcome, ConnectedToMaster; the rest are the client's.
class ServerConnection {
 public:
  // Told when the link ends of itself (not by Close); the state is Disconnected by then.
  using Ended = std::function<void(DisconnectCause)>;
  explicit ServerConnection(Ended ended) : ended_(std::move(ended)) {}

  // The transport is not owned.
  void SetTransport(ClientTransport* transport) { transport_ = transport; }
  ClientTransport* Transport() const { return transport_; }
  void SetLog(std::function<void(const std::string&)> log) { log_ = std::move(log); }
  void SetNickName(const std::string& name) { nickName_ = name; }
  const std::string& NickName() const { return nickName_; }
  void SetAppSettings(const AppSettings& settings) { settings_ = settings; }
  const AppSettings& Settings() const { return settings_; }

  // The region's server as configured; an empty region is the fixed one or, with several
  // configured, the one with the best round trip. Hello carries no token: a new user.
  bool ConnectToRegion(const std::string& region, double now);
  // Connects to one address and region directly (offline rooms, tools). That server is the
  // client's lobby: the one whose Redirect it follows.
  bool ConnectTo(const std::string& address, const std::string& region, double now);
  // Leaves the current server without a word and connects to another one of the same
  // service, in the same region, as a new user there (the lobby stays what it was).
  bool Hop(const std::string& address, double now);
  // The server this client connected to first, and whether the link is to it.
  const std::string& LobbyAddress() const { return lobbyAddress_; }
  bool AtLobby() const { return !address_.empty() && address_ == lobbyAddress_; }
  const std::string& Address() const { return address_; }
  // Ends the link for a fault of the server's, named in the log (ProtocolError).
  void Refuse(const std::string& why) { End(DisconnectCause::ProtocolError, why); }
  // Connects again to the last server as the user it made this client.
  bool Reconnect(double now);
  // The client ends the link (ClientDisconnect); Ended is not told.
  void Close();
  // The client took the server's Welcome: the link is up, on the server's terms.
  void Welcomed(const Welcome& welcome, double now);

  // Time-out while the application is in the background (kept alive for that long).
  void SetKeepAliveInBackground(int32_t ms) { backgroundTimeoutMs_ = ms; }
  void SetInBackground(bool background);
  void SetTimeoutMs(int32_t ms) { timeoutMs_ = ms; }

  // False when there is no link to send on.
  bool Send(Channel channel, std::span<const uint8_t> bytes);
  // Reads the transport, finishes the probe, keeps the link alive or ends it.
  void Service(double now);
  // The next message that arrived, in order.
  std::optional<QueuedMessage> Take();

  ClientState State() const { return state_; }
  const std::string& Region() const { return region_; }
  const std::string& UserId() const { return userId_; }
  const ClockSync& Clock() const { return clock_; }
  DisconnectCause LastCause() const { return lastCause_; }

 private:
  void OnTransportEvent(const TransportEvent& event, double now);
  void OnReceived(const TransportEvent& event, double now);
  void Hold(QueuedMessage message);
  void FinishProbe(double now);
  void SayHello(double now);
  void Ping(double now);
  void AskForKeepAlive();
  // The link ends; `why` names a fault of the server's, for the log.
  void End(DisconnectCause cause, const std::string& why = {});

  Ended ended_;
  ClientTransport* transport_ = nullptr;
  std::function<void(const std::string&)> log_;
  AppSettings settings_;
  std::string nickName_;

  ClientState state_ = ClientState::Disconnected;
  LinkId link_ = 0;
  std::string address_;
  std::string lobbyAddress_;
  std::string region_;
  std::string token_;  // the secret that makes this client the same user again
  std::string userId_;
  bool sendToken_ = false;
  bool background_ = false;
  int32_t timeoutMs_ = 10000;
  int32_t backgroundTimeoutMs_ = 60000;
  double connectStarted_ = 0;
  double lastHeard_ = 0;
  double lastPing_ = -1;
  double pingInterval_ = 1.0;
  int pingsSent_ = 0;
  DisconnectCause lastCause_ = DisconnectCause::None;
  ClockSync clock_;
  RegionProbe probe_;
  std::deque<QueuedMessage> inbox_;
};

}  // namespace egress::room
