/*
 * Keeps the client's picture of its room and turns game requests into messages for the server.
 * Requests check the state, update local records where the effect is immediate, and send; Service
 * drains the received messages and dispatches them. The phase, the room, the object owners and the
 * pending property writes are shared state that Disconnect and Lost must settle together. After a
 * drop the room can stay readable, so ownership questions use the last room while sending requires
 * being in one.
 */
#include "platform/room/RoomClient.h"

#include <algorithm>

#include "platform/room/Wire.h"

namespace egress::room {

// Inactive players stay in the map but are not counted.
int RoomInfo::PlayerCount() const {
  return static_cast<int>(std::count_if(players.begin(), players.end(),
                                        [](const auto& p) { return !p.second.isInactive; }));
}

const Player* RoomInfo::Find(int32_t actor) const {
  auto it = players.find(actor);
  return it == players.end() ? nullptr : &it->second;
}

void RoomClient::SetTransport(ClientTransport* transport) {
  if (transport == Transport()) return;
  // The old connection is closed while its transport is still set; the exchange comes after.
  if (State() != ClientState::Disconnected) Disconnect();
  connection_.SetTransport(transport);
}

PeerState RoomClient::GetPeerState() const {
  switch (State()) {
    case ClientState::Disconnected:
      return PeerState::Disconnected;
    case ClientState::ProbingRegions:
    case ClientState::Connecting:
      return PeerState::Connecting;
    default:
      return PeerState::Connected;
  }
}

template <class M>
bool RoomClient::Send(const M& message, Channel channel) {
  return connection_.Send(channel, Encode(message));
}

bool RoomClient::ConnectUsingSettings(double now) {
  return ConnectToRegion(Settings().fixedRegion, now);
}

bool RoomClient::ConnectToRegion(const std::string& region, double now) {
  if (!connection_.ConnectToRegion(region, now)) return false;
  // Cleared only once the new connection has started, so a refused attempt leaves an earlier
  // rejoin pending.
  rejoinOnWelcome_ = false;
  return true;
}

bool RoomClient::ReconnectAndRejoin(double now) {
  // Needs the name of a former room. ClearRoom does not touch that name, so it outlives the room's
  // state.
  if (lastRoom_.empty() || !connection_.Reconnect(now)) return false;
  rejoinOnWelcome_ = true;
  return true;
}

void RoomClient::Disconnect() {
  // When already disconnected, the only thing left to drop is a room kept after a connection loss,
  // and no callback runs.
  if (State() == ClientState::Disconnected) return ForgetLastRoom();
  // Read before the phase changes, because afterwards the client no longer counts as in a room.
  bool wasInRoom = InRoom();
  connection_.Close();
  phase_ = ClientState::Disconnected;
  asking_.reset();
  hop_ = Hop::None;
  failedAtNode_.reset();
  ResetRoom();
  LoseWrites();
  // Listeners run last, when all state is settled, so they may start a new connection. Leaving the
  // room is reported before the disconnect.
  if (wasInRoom) L().OnLeftRoom();
  L().OnDisconnected(DisconnectCause::ClientDisconnect);
}

void RoomClient::Lost(DisconnectCause cause) {
  // A failed hop to a node may be handled by NodeUnreachable; when it returns true the game is
  // told of no drop.
  if (hop_ == Hop::ToNode && cause == DisconnectCause::ConnectFailed && NodeUnreachable()) return;
  ClientState before = phase_;
  phase_ = ClientState::Disconnected;
  asking_.reset();
  hop_ = Hop::None;
  failedAtNode_.reset();
  // The room this client dropped out of stays readable (players, master, owners) until
  // the game rejoins, joins another room, disconnects or forgets it.
  if (InRoomState(before)) keptRoom_ = true;
  // keptRoom_ may also be set from an earlier drop, so a reconnect that fails does not wipe the
  // room the game still reads.
  if (!keptRoom_) ResetRoom();
  inLobby_ = false;
  LoseWrites();
  L().OnDisconnected(cause);
}

void RoomClient::Service(double now) {
  // Remembered for SendRpc, which has no time argument but needs one to stamp calls it runs
  // locally.
  now_ = now;
  if (!Transport()) return;
  connection_.Service(now);
  // Both conditions are tested again for each message, since handling one may pause the queue or
  // disconnect. Messages not taken stay in the connection.
  while (queueRunning_ && State() != ClientState::Disconnected) {
    std::optional<QueuedMessage> message = connection_.Take();
    if (!message) break;
    Dispatch(*message, now);
  }
}

bool RoomClient::JoinLobby() {
  if (!CanOperate()) return false;
  return Send(room::JoinLobby{});
}

bool RoomClient::CreateRoom(const std::string& name, const RoomOptions& options) {
  if (!CanOperate()) return false;
  phase_ = ClientState::Joining;
  Asked(MessageId::CreateRoom, name, options);
  return Send(room::CreateRoom{name, options});
}

bool RoomClient::JoinRoom(const std::string& name) {
  if (!CanOperate()) return false;
  phase_ = ClientState::Joining;
  Asked(MessageId::JoinRoom, name);
  return Send(room::JoinRoom{name});
}

bool RoomClient::JoinOrCreateRoom(const std::string& name, const RoomOptions& options) {
  if (!CanOperate()) return false;
  phase_ = ClientState::Joining;
  Asked(MessageId::JoinOrCreateRoom, name, options);
  return Send(room::JoinOrCreateRoom{name, options});
}

bool RoomClient::JoinRandomRoom(const Properties& expected, int32_t expectedMaxPlayers) {
  if (!CanOperate()) return false;
  phase_ = ClientState::Joining;
  // A random join has no room name to record, hence the empty one.
  Asked(MessageId::JoinRandomRoom, {});
  return Send(room::JoinRandomRoom{expected, expectedMaxPlayers});
}

bool RoomClient::RejoinRoom(const std::string& name) {
  if (!CanOperate()) return false;
  phase_ = ClientState::Joining;
  return Send(room::RejoinRoom{name});
}

bool RoomClient::LeaveRoom(bool becomeInactive) {
  if (phase_ != ClientState::Joined) return false;
  phase_ = ClientState::Leaving;
  return Send(room::LeaveRoom{becomeInactive});
}

bool RoomClient::SetRoomProperties(const Properties& props, const Properties& expected,
                                   PropertyWriteDone done) {
  // Actor 0 addresses the room's own properties; a player's properties go under the actor number.
  return WriteProperties(0, props, expected, std::move(done));
}

bool RoomClient::SetPlayerProperties(const Properties& props, const Properties& expected,
                                     PropertyWriteDone done) {
  return WriteProperties(localActor_, props, expected, std::move(done));
}

bool RoomClient::WriteProperties(int32_t actor, const Properties& props, const Properties& expected,
                                 PropertyWriteDone done) {
  if (!InRoom()) return false;
  // Id 0 means nobody waits for the answer. Ids for waiting writes run from INT32_MAX back to 1,
  // never through 0.
  int32_t id = 0;
  if (done) {
    id = nextRequestId_;
    nextRequestId_ = nextRequestId_ == INT32_MAX ? 1 : nextRequestId_ + 1;
  }
  if (!Send(SetProperties{actor, props, expected, id})) return false;
  // The callback is stored only after a successful send, so when this returns false it will not
  // run.
  if (done) pendingWrites_[id] = std::move(done);
  return true;
}

void RoomClient::FinishWrite(int32_t requestId, PropertyWriteResult result) {
  auto it = pendingWrites_.find(requestId);
  if (it == pendingWrites_.end()) return;
  PropertyWriteDone done = std::move(it->second);
  // Erased before the call, so the callback can start another write without meeting its own entry.
  // An unknown id was ignored above.
  pendingWrites_.erase(it);
  done(result);
}

// The room is gone before these writes were answered.
void RoomClient::LoseWrites() {
  // The writes move to a local map first, so a callback that reaches pendingWrites_ cannot disturb
  // this loop.
  auto lost = std::move(pendingWrites_);
  pendingWrites_.clear();
  for (auto& [id, done] : lost)
    done(PropertyWriteResult{PropertyWriteResult::Outcome::Lost, ErrorCode::Ok,
                             "the room was left before it answered"});
}

bool RoomClient::RaiseEvent(uint8_t code, const Value& payload, EventReceivers receivers,
                            const Value::IntArray& targetActors) {
  return InRoom() && Send(room::RaiseEvent{code, payload, receivers, targetActors});
}

void RoomClient::RunLocally(int32_t viewId, const std::string& method, const Value::Array& args,
                            double now) {
  L().OnRpc(RpcCall{viewId, method, args, localActor_, ServerTime(now)});
}

bool RoomClient::SendRpc(int32_t viewId, const std::string& method, RpcTarget target,
                         const Value::Array& args, int32_t targetActor) {
  if (!InRoom()) return false;
  // ToAll and its buffered forms run here and are also sent. ToAllViaServer is only sent, and its
  // local run waits for the server's copy. A call to the master made by the master, or to one's
  // own actor number, runs here without any message and counts as sent.
  bool local = target == RpcTarget::ToAll || target == RpcTarget::ToAllBuffered ||
               target == RpcTarget::ToAllBufferedReplacing ||
               (target == RpcTarget::ToMaster && IsMasterClient()) ||
               (target == RpcTarget::ToPlayer && targetActor == localActor_);
  bool remote = !(target == RpcTarget::ToMaster && IsMasterClient()) &&
                !(target == RpcTarget::ToPlayer && targetActor == localActor_);
  bool sent = !remote || Send(room::SendRpc{viewId, method, target, targetActor, args});
  // Runs after the send, so calls made by the handler itself go out behind this one.
  if (local) RunLocally(viewId, method, args, now_);
  return sent;
}

std::optional<ObjectInfo> RoomClient::Instantiate(const std::string& templateName,
                                                  egress::Vector3 position,
                                                  egress::Quaternion rotation,
                                                  const Value::Array& data, bool roomObject,
                                                  OwnershipMode ownership) {
  int32_t viewId = AllocateViewId();
  if (viewId == 0) return std::nullopt;
  // A room object gets owner 0, while its creator is still recorded as the local actor.
  ObjectInfo info{viewId,      templateName, position, rotation, data, roomObject ? 0 : localActor_,
                  localActor_, roomObject,   ownership};
  Announce(info);
  return info;
}

int32_t RoomClient::AllocateViewId() {
  if (!InRoom()) return 0;
  // Actor 3 has base 3000 and hands out 3001 to 3999. Even for the highest actor number, 2000000,
  // the largest id is 2000000999, which fits in int32_t.
  int32_t base = localActor_ * ViewIdsPerActor;
  for (int tries = 0; tries < ViewIdsPerActor; ++tries) {
    int32_t slot = nextViewSlot_;
    // Steps through 1..999 in a circle: 5 gives 6, and 999 gives 1. Slot 0 is never produced, and
    // a freed id is not reused until the circle comes round to it.
    nextViewSlot_ = nextViewSlot_ % (ViewIdsPerActor - 1) + 1;
    if (!objects_.count(base + slot)) return base + slot;
  }
  // 0 tells the caller that every slot is taken, as it does outside a room.
  return 0;
}

bool RoomClient::Announce(const ObjectInfo& info) {
  if (!InRoom()) return false;
  // Recorded before the send, so ownership questions about the object are answered at once,
  // without waiting for the server.
  objects_[info.viewId] = info;
  return Send(room::Instantiate{info, room_.level});
}

bool RoomClient::Destroy(int32_t viewId) {
  if (!InRoom()) return false;
  objects_.erase(viewId);
  return Send(room::Destroy{viewId});
}

bool RoomClient::DestroyAll() {
  if (!InRoom() || !IsMasterClient()) return false;
  objects_.clear();
  return Send(room::DestroyAll{});
}

bool RoomClient::RemoveBufferedRpcs(int32_t viewId, const std::string& method) {
  return InRoom() && Send(room::RemoveBufferedRpcs{viewId, method});
}

bool RoomClient::TransferOwnership(int32_t viewId, int32_t newOwner) {
  return InRoom() && Send(room::TransferOwnership{viewId, newOwner});
}

bool RoomClient::RequestOwnership(int32_t viewId) {
  return InRoom() && Send(room::RequestOwnership{viewId});
}

bool RoomClient::SendViewSync(int32_t viewId, const Value::Array& stream) {
  // Stream updates name the Sequenced channel explicitly; the other requests here use the default
  // of Send.
  return InRoom() && Send(ViewSync{viewId, stream}, Channel::Sequenced);
}

bool RoomClient::SetMasterClient(int32_t actor) {
  // The current master, as this client knows it, travels with the request.
  return InRoom() && Send(room::SetMasterClient{actor, room_.masterClient});
}

bool RoomClient::SetLevel(const std::string& level) {
  if (!IsMasterClient()) return false;
  // The master clears its records now rather than on an answer, so objects announced after this
  // call belong to the new level.
  StartLevel(level);
  return Send(room::SetLevel{level});
}

// The room's objects and the records of its scene views belong to the level before.
void RoomClient::StartLevel(const std::string& level) {
  room_.level = level;
  objects_.clear();
  sceneOwners_.clear();
}

bool RoomClient::SetRoomFlags(bool isOpen, bool isVisible) {
  return InRoom() && Send(room::SetRoomFlags{isOpen, isVisible});
}

void RoomClient::SendOutgoingCommands() {
  if (Transport()) Transport()->Flush();
}

const Player* RoomClient::LocalPlayer() const {
  return InRoom() ? room_.Find(localActor_) : nullptr;
}

const Player* RoomClient::NextPlayer(int32_t actor) const {
  if (!InRoom()) return nullptr;
  const Player* first = nullptr;
  for (const auto& [number, p] : room_.players) {
    if (p.isInactive) continue;
    // Relies on players being in ascending order. With active players 1, 2 and 4, the one after 2
    // is 4, and after 4 the search wraps to 1.
    if (number > actor) return &p;
    if (!first) first = &p;
  }
  // A player alone in the room has no next player, so the wrap must not return the one asked
  // about.
  return first && first->actorNumber != actor ? first : nullptr;
}

int32_t RoomClient::OwnerOf(int32_t viewId) const {
  // Instantiated objects are looked up first, then the recorded owners of scene views. A view in
  // neither has owner 0, the room.
  if (auto it = objects_.find(viewId); it != objects_.end()) return it->second.owner;
  auto it = sceneOwners_.find(viewId);
  return it == sceneOwners_.end() ? 0 : it->second;
}

bool RoomClient::IsMine(int32_t viewId) const {
  if (!LastRoom()) return false;
  int32_t owner = OwnerOf(viewId);
  const Player* p = room_.Find(owner);
  // The master stands in for a missing or inactive owner. With owner 5 inactive and master 2, this
  // is true on actor 2 alone. NetworkView::ControllerActorNumber applies the same rule and must
  // stay in step.
  if (owner == 0 || !p || p->isInactive) return room_.masterClient == localActor_;
  return owner == localActor_;
}

Player RoomClient::ToPlayer(const ActorInfo& info) const {
  // The last value marks the local player, so localActor_ must be set before actors are converted.
  return {info.actorNumber, info.nickName,   info.userId,
          info.properties,  info.isInactive, info.actorNumber == localActor_};
}

// Leaves inLobby_ alone, which is why ForgetLastRoom can drop a kept room without losing the
// lobby; ResetRoom clears both.
void RoomClient::ClearRoom() {
  room_ = RoomInfo{};
  localActor_ = 0;
  objects_.clear();
  sceneOwners_.clear();
  keptRoom_ = false;
}

void RoomClient::ResetRoom() {
  ClearRoom();
  inLobby_ = false;
}

void RoomClient::ForgetLastRoom() {
  // Does nothing while in a room, so the live state cannot be wiped by mistake.
  if (!InRoom()) ClearRoom();
}

}  // namespace egress::room
