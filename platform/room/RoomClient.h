#pragma once

#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/room/ClockSync.h"
#include "platform/room/Messages.h"
#include "platform/room/ServerConnection.h"
#include "platform/room/Transport.h"

namespace egress::room {

struct Player {
  int32_t actorNumber = 0;
  std::string nickName;
  std::string userId;
  Properties properties;
  bool isInactive = false;
  bool isLocal = false;
};

struct RoomInfo {
  std::string name;
  RoomOptions options;  // options.customProperties: the room's current properties
  std::map<int32_t, Player> players;
  int32_t masterClient = 0;
  std::string level;

  const room::Properties& CustomProperties() const { return options.customProperties; }
  int PlayerCount() const;  // active players
  const Player* Find(int32_t actor) const;
};

// What became of a property write that asked for its answer.
struct PropertyWriteResult {
  enum class Outcome {
    Applied,  // the room took it; this device's change callbacks for it have run
    Refused,  // the room refused it: code says why (ExpectedValueMismatch: another write came
              // first, and this device already holds the newer value)
    Lost,     // the room was left or the connection ended first: it may or may not be applied
  };
  Outcome outcome = Outcome::Lost;
  ErrorCode code = ErrorCode::Ok;
  std::string message;
  bool Applied() const { return outcome == Outcome::Applied; }
};
using PropertyWriteDone = std::function<void(const PropertyWriteResult&)>;

// What the client hears, in arrival order. The App-facing service implements it.
class RoomClientListener {
 public:
  virtual ~RoomClientListener() = default;
  virtual void OnConnectedToMaster() {}
  virtual void OnDisconnected(DisconnectCause) {}
  virtual void OnJoinedLobby() {}
  // The room's snapshot (objects, buffered calls, destroyed scene views) comes first,
  // then the joined callback.
  virtual void OnRoomSnapshot(const RoomJoined&) {}
  virtual void OnJoinedRoom() {}
  virtual void OnCreateRoomFailed(ErrorCode, const std::string&) {}
  virtual void OnJoinRoomFailed(ErrorCode, const std::string&) {}
  virtual void OnJoinRandomFailed(ErrorCode, const std::string&) {}
  virtual void OnLeftRoom() {}
  virtual void OnPlayerEntered(const Player&) {}
  virtual void OnPlayerLeft(const Player&) {}  // isInactive: it may come back
  virtual void OnMasterClientSwitched(const Player&) {}
  virtual void OnRoomPropertiesChanged(const Properties&) {}
  virtual void OnPlayerPropertiesChanged(const Player&, const Properties&) {}
  virtual void OnEvent(uint8_t, const Value&, int32_t) {}
  virtual void OnRpc(const RpcCall&) {}
  virtual void OnInstantiate(const ObjectInfo&) {}
  virtual void OnDestroy(int32_t) {}
  virtual void OnOwnershipRequested(int32_t, int32_t) {}
  virtual void OnOwnershipTransferred(int32_t, int32_t, int32_t) {}
  virtual void OnOwnershipFailed(int32_t, int32_t) {}
  virtual void OnViewSync(int32_t, int32_t, const Value::Array&) {}
  // A new level: the room's objects of the level before are gone (already forgotten here).
  virtual void OnLevelChanged(const std::string&) {}
  virtual void OnOperationFailed(MessageId, ErrorCode, const std::string&) {}
};

// The client side of the room protocol, free of any engine. It runs on an explicit
// clock: Service(now) reads the transport, keeps the connection and the clock alive and
// dispatches what arrived to the listener (unless the message queue is switched off).
// The link to the server is its ServerConnection; here are the room operations and the
// client's picture of its room; RoomClientDispatch.cpp applies what the server sends.
class RoomClient {
 public:
  RoomClient() : connection_([this](DisconnectCause cause) { Lost(cause); }) {}
  explicit RoomClient(ClientTransport* transport) : RoomClient() { SetTransport(transport); }
  RoomClient(const RoomClient&) = delete;  // its connection reports to this object
  RoomClient& operator=(const RoomClient&) = delete;

  // The transport is not owned; switching it drops any connection.
  void SetTransport(ClientTransport* transport);
  ClientTransport* Transport() const { return connection_.Transport(); }
  void SetListener(RoomClientListener* listener) { listener_ = listener; }
  // Where the client says why it ended a connection for a fault of the server's (a message
  // it does not take, a flood); each line names the fault.
  void SetLog(std::function<void(const std::string&)> log) { connection_.SetLog(std::move(log)); }

  // ---- Connection ----
  void SetNickName(const std::string& name) { connection_.SetNickName(name); }
  const std::string& NickName() const { return connection_.NickName(); }
  void SetAppSettings(const AppSettings& settings) { connection_.SetAppSettings(settings); }
  const AppSettings& Settings() const { return connection_.Settings(); }
  bool ConnectUsingSettings(double now);
  bool ConnectToRegion(const std::string& region, double now);
  // Connects to one address and region directly (offline rooms, tools).
  bool ConnectTo(const std::string& address, const std::string& region, double now) {
    return connection_.ConnectTo(address, region, now);
  }
  // Ends the connection (leaving the room) and forgets the last room.
  void Disconnect();
  // Connects again as the same user; with rejoin, rejoins the last room in the same step.
  bool Reconnect(double now) { return connection_.Reconnect(now); }
  bool ReconnectAndRejoin(double now);
  // Time-out while the application is in the background (kept alive for that long).
  void SetKeepAliveInBackground(int32_t ms) { connection_.SetKeepAliveInBackground(ms); }
  void SetInBackground(bool background) { connection_.SetInBackground(background); }
  void SetTimeoutMs(int32_t ms) { connection_.SetTimeoutMs(ms); }

  // ---- Lobby and rooms ----
  bool JoinLobby();
  bool CreateRoom(const std::string& name, const RoomOptions& options);
  bool JoinRoom(const std::string& name);
  bool JoinOrCreateRoom(const std::string& name, const RoomOptions& options);
  bool JoinRandomRoom(const Properties& expected, int32_t expectedMaxPlayers = 0);
  bool RejoinRoom(const std::string& name);
  bool LeaveRoom(bool becomeInactive = false);

  // ---- In a room ----
  // A write applies only where the room's values equal `expected` (a null value: the key
  // is absent). With `done`, its answer comes back: `done` runs exactly once, in arrival
  // order, when the write was sent (true); a write that could not be sent (false) never
  // calls it. Without `done`, a refusal reaches OnOperationFailed.
  bool SetRoomProperties(const Properties& props, const Properties& expected = {},
                         PropertyWriteDone done = {});
  bool SetPlayerProperties(const Properties& props, const Properties& expected = {},
                           PropertyWriteDone done = {});
  // Writes waiting for their answer end silently (their owner is going away).
  void ForgetPendingWrites() { pendingWrites_.clear(); }
  bool RaiseEvent(uint8_t code, const Value& payload, EventReceivers receivers,
                  const Value::IntArray& targetActors = {});
  // Sends a call; for ToAll and the buffered ToAll kinds (and a call addressed to the local
  // player, or ToMaster on the master) the listener runs it at once, before returning.
  bool SendRpc(int32_t viewId, const std::string& method, RpcTarget target,
               const Value::Array& args, int32_t targetActor = 0);
  // Allocates a view id and announces the object; the caller creates it locally.
  std::optional<ObjectInfo> Instantiate(const std::string& templateName, egress::Vector3 position,
                                        egress::Quaternion rotation, const Value::Array& data,
                                        bool roomObject, OwnershipMode ownership);
  // The two halves of Instantiate, for a caller that builds the object in between:
  // a free view id of the local actor (0 when none is left), then the announcement.
  int32_t AllocateViewId();
  bool Announce(const ObjectInfo& info);
  bool Destroy(int32_t viewId);
  bool DestroyAll();
  bool RemoveBufferedRpcs(int32_t viewId, const std::string& method = {});
  bool TransferOwnership(int32_t viewId, int32_t newOwner);
  bool RequestOwnership(int32_t viewId);
  bool SendViewSync(int32_t viewId, const Value::Array& stream);
  // Applied by the server only if the master is still the one this client sees.
  bool SetMasterClient(int32_t actor);
  // The master starts a level (the same one again too): the room's objects, buffered
  // calls and scene-view records of the level before are gone, here and on every peer.
  bool SetLevel(const std::string& level);
  bool SetRoomFlags(bool isOpen, bool isVisible);

  // While off, received messages wait; switched on again they are dispatched in order.
  void SetMessageQueueRunning(bool running) { queueRunning_ = running; }
  bool IsMessageQueueRunning() const { return queueRunning_; }
  // Pushes queued outgoing messages onto the network now.
  void SendOutgoingCommands();

  void Service(double now);

  // ---- Queries ----
  // The connection's state until the server's Welcome is taken, then the room's.
  ClientState State() const {
    return phase_ == ClientState::Disconnected ? connection_.State() : phase_;
  }
  PeerState GetPeerState() const;
  bool IsConnected() const { return State() >= ClientState::ConnectedToMaster; }
  bool InLobby() const { return inLobby_; }
  bool InRoom() const { return InRoomState(phase_); }
  bool IsMasterClient() const { return InRoom() && room_.masterClient == localActor_; }
  const RoomInfo* CurrentRoom() const { return InRoom() ? &room_ : nullptr; }
  // The current room, or after a drop the room this client was in, as it last knew it
  // (players, master, owners of views; the local player is the one marked isLocal), until
  // a room is joined, Disconnect is called or the room is forgotten. nullptr otherwise.
  const RoomInfo* LastRoom() const { return InRoom() || keptRoom_ ? &room_ : nullptr; }
  void ForgetLastRoom();
  const Player* LocalPlayer() const;
  int32_t LocalActor() const { return InRoom() ? localActor_ : 0; }
  // The active player after `actor` in actor order, wrapping; nullptr if none.
  const Player* NextPlayer(int32_t actor) const;
  const std::string& CloudRegion() const { return connection_.Region(); }
  // The server the link is to: the lobby, or the node it sent this client to.
  const std::string& ServerAddress() const { return connection_.Address(); }
  const std::string& UserId() const { return connection_.UserId(); }
  double ServerTime(double now) const { return Clock().ServerTime(now); }
  int RoundTripMs() const { return static_cast<int>(std::lround(Clock().RoundTrip() * 1000.0)); }
  int RoundTripVarianceMs() const {
    return static_cast<int>(std::lround(Clock().RoundTripVariance() * 1000.0));
  }
  const ClockSync& Clock() const { return connection_.Clock(); }
  DisconnectCause LastCause() const { return connection_.LastCause(); }
  const std::string& LastRoomName() const { return lastRoom_; }
  int32_t OwnerOf(int32_t viewId) const;
  // This client acts for the view: it owns it, or it is the master and the room does.
  // After a drop it answers for the last room's owners and master.
  bool IsMine(int32_t viewId) const;
  const std::map<int32_t, ObjectInfo>& Objects() const { return objects_; }

 private:
  template <class M>
  bool Send(const M& message, Channel channel = Channel::Reliable);
  bool CanOperate() const { return phase_ == ClientState::ConnectedToMaster; }
  static bool InRoomState(ClientState s) {
    return s == ClientState::Joined || s == ClientState::Leaving;
  }
  // The connection ended of itself.
  void Lost(DisconnectCause cause);
  void ClearRoom();
  void ResetRoom();
  void StartLevel(const std::string& level);
  bool WriteProperties(int32_t actor, const Properties& props, const Properties& expected,
                       PropertyWriteDone done);
  void FinishWrite(int32_t requestId, PropertyWriteResult result);
  void LoseWrites();
  Player ToPlayer(const ActorInfo& info) const;
  void RunLocally(int32_t viewId, const std::string& method, const Value::Array& args, double now);

  // ---- Nodes behind a lobby (RoomClientDispatch.cpp) ----
  // Remembers a matchmaking request sent to the lobby, to repeat it where the lobby sends.
  void Asked(MessageId op, const std::string& name, const RoomOptions& options = {});
  void FollowRedirect(const Redirect& m, double now);
  // Why this client does not follow the redirect; empty when it does.
  std::string RedirectFault(const Redirect& m) const;
  // At a node: goes back to the lobby, then tells the game `failure` (or the leave).
  void BackToLobby(std::optional<OperationFailed> failure, double now);
  void OnNodeWelcome();
  bool NodeUnreachable();
  void OnLobbyAgain();

  // ---- Dispatch (RoomClientDispatch.cpp): one handler per message the queue holds ----
  void Dispatch(QueuedMessage& message, double now);
  void OnWelcome(const Welcome& m, double now);
  void ApplySnapshot(const RoomJoined& snapshot);
  void ApplyFailure(const OperationFailed& m);
  void OnPlayerLeft(const PlayerLeft& m);
  void OnPropertiesChanged(const PropertiesChanged& m);
  void OnOwnershipChanged(const OwnershipChanged& m);

  ServerConnection connection_;
  RoomClientListener* listener_ = nullptr;
  RoomClientListener silent_;
  RoomClientListener& L() { return listener_ ? *listener_ : silent_; }

  // Disconnected until the server's Welcome is taken; then ConnectedToMaster, Joining,
  // Joined or Leaving.
  ClientState phase_ = ClientState::Disconnected;
  bool rejoinOnWelcome_ = false;
  bool inLobby_ = false;
  bool queueRunning_ = true;
  double now_ = 0;

  RoomInfo room_;
  bool keptRoom_ = false;  // room_ is the room this client dropped out of
  std::string lastRoom_;
  int32_t localActor_ = 0;
  std::map<int32_t, ObjectInfo> objects_;
  std::map<int32_t, int32_t> sceneOwners_;
  int32_t nextViewSlot_ = 1;
  // The matchmaking request the lobby may redirect, and where this client is on its way.
  struct Asking {
    MessageId op = MessageId::JoinRoom;
    std::string name;
    RoomOptions options;
  };
  std::optional<Asking> asking_;
  enum class Hop { None, ToNode, ToLobby };
  Hop hop_ = Hop::None;
  std::string hopRoom_;                          // the room to join or create at the node
  std::optional<OperationFailed> failedAtNode_;  // told once back at the lobby
  // Property writes waiting for the room's answer, by request id.
  std::map<int32_t, PropertyWriteDone> pendingWrites_;
  int32_t nextRequestId_ = 1;
};

}  // namespace egress::room
