#include "platform/room/RoomClient.h"

#include <algorithm>

#include "platform/room/Text.h"
#include "platform/room/Wire.h"

namespace egress::room {

namespace {
constexpr double PingInterval = 1.0;
constexpr double FastPingInterval = 0.1;  // the first pings after connecting
constexpr int FastPings = 8;
constexpr double ConnectTimeout = 10.0;
constexpr double ProbeTimeout = 2.0;
constexpr size_t MaxHeldMessages = 200000;  // waiting while the message queue is off
}  // namespace

int RoomInfo::PlayerCount() const {
  return static_cast<int>(std::count_if(players.begin(), players.end(),
                                        [](const auto& p) { return !p.second.isInactive; }));
}

const Player* RoomInfo::Find(int32_t actor) const {
  auto it = players.find(actor);
  return it == players.end() ? nullptr : &it->second;
}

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

void RoomClient::SetTransport(ClientTransport* transport) {
  if (transport == transport_) return;
  if (state_ != ClientState::Disconnected) Disconnect();
  transport_ = transport;
}

PeerState RoomClient::GetPeerState() const {
  switch (state_) {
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
  if (!transport_ || link_ == 0) return false;
  transport_->Send(link_, channel, Encode(message));
  return true;
}

bool RoomClient::ConnectUsingSettings(double now) {
  return ConnectToRegion(settings_.fixedRegion, now);
}

bool RoomClient::ConnectToRegion(const std::string& region, double now) {
  if (!transport_ || state_ != ClientState::Disconnected || settings_.regions.empty()) return false;
  sendToken_ = false;
  rejoinOnWelcome_ = false;
  if (region.empty() && settings_.regions.size() > 1) {
    StartProbe(now);
    return true;
  }
  const RegionServer* target = &settings_.regions.front();
  for (const auto& r : settings_.regions) {
    if (r.name == region) target = &r;
  }
  // A region that is not configured is still asked for, so the server names the fault.
  return ConnectTo(target->address, region.empty() ? target->name : region, now);
}

bool RoomClient::ConnectTo(const std::string& address, const std::string& region, double now) {
  if (!transport_ ||
      (state_ != ClientState::Disconnected && state_ != ClientState::ProbingRegions)) {
    return false;
  }
  address_ = address;
  region_ = region;
  state_ = ClientState::Connecting;
  connectStarted_ = now;
  lastCause_ = DisconnectCause::None;
  link_ = transport_->Connect(address);
  return true;
}

void RoomClient::StartProbe(double now) {
  state_ = ClientState::ProbingRegions;
  probeStarted_ = now;
  probes_.clear();
  for (const auto& r : settings_.regions) {
    Probe p;
    p.region = r;
    p.link = transport_->Connect(r.address);
    probes_.push_back(p);
  }
}

void RoomClient::FinishProbe(double now) {
  const Probe* best = nullptr;
  for (const auto& p : probes_) {
    if (p.rtt >= 0 && (!best || p.rtt < best->rtt)) best = &p;
  }
  for (const auto& p : probes_) {
    if (!p.failed) transport_->Close(p.link);
  }
  if (!best) {
    probes_.clear();
    state_ = ClientState::Disconnected;
    lastCause_ = DisconnectCause::ConnectFailed;
    L().OnDisconnected(lastCause_);
    return;
  }
  RegionServer chosen = best->region;
  probes_.clear();
  ConnectTo(chosen.address, chosen.name, now);
}

void RoomClient::Disconnect() {
  if (state_ == ClientState::Disconnected) return ForgetLastRoom();
  bool wasInRoom = InRoom();
  if (transport_) {
    for (const auto& p : probes_) {
      if (!p.failed) transport_->Close(p.link);
    }
    if (link_ != 0) transport_->Close(link_);
  }
  probes_.clear();
  link_ = 0;
  state_ = ClientState::Disconnected;
  inbox_.clear();
  lastCause_ = DisconnectCause::ClientDisconnect;
  ResetRoom();
  LoseWrites();
  if (wasInRoom) L().OnLeftRoom();
  L().OnDisconnected(lastCause_);
}

bool RoomClient::Reconnect(double now) {
  if (token_.empty() || address_.empty() || state_ != ClientState::Disconnected) return false;
  std::string address = address_, region = region_;
  if (!ConnectTo(address, region, now)) return false;
  sendToken_ = true;
  return true;
}

bool RoomClient::ReconnectAndRejoin(double now) {
  if (lastRoom_.empty() || !Reconnect(now)) return false;
  rejoinOnWelcome_ = true;
  return true;
}

void RoomClient::SetInBackground(bool background) {
  background_ = background;
  if (IsConnected()) AskForKeepAlive();
}

// The server and this side's transport both wait as long as this client may be silent.
void RoomClient::AskForKeepAlive() {
  int32_t ms = background_ ? backgroundTimeoutMs_ : timeoutMs_;
  transport_->SetTimeout(link_, static_cast<uint32_t>(std::max(ms, 0)));
  Send(KeepAlive{ms});
}

bool RoomClient::JoinLobby() {
  if (!CanOperate()) return false;
  return Send(room::JoinLobby{});
}

bool RoomClient::CreateRoom(const std::string& name, const RoomOptions& options) {
  if (!CanOperate()) return false;
  state_ = ClientState::Joining;
  return Send(room::CreateRoom{name, options});
}

bool RoomClient::JoinRoom(const std::string& name) {
  if (!CanOperate()) return false;
  state_ = ClientState::Joining;
  return Send(room::JoinRoom{name});
}

bool RoomClient::JoinOrCreateRoom(const std::string& name, const RoomOptions& options) {
  if (!CanOperate()) return false;
  state_ = ClientState::Joining;
  return Send(room::JoinOrCreateRoom{name, options});
}

bool RoomClient::JoinRandomRoom(const Properties& expected, int32_t expectedMaxPlayers) {
  if (!CanOperate()) return false;
  state_ = ClientState::Joining;
  return Send(room::JoinRandomRoom{expected, expectedMaxPlayers});
}

bool RoomClient::RejoinRoom(const std::string& name) {
  if (!CanOperate()) return false;
  state_ = ClientState::Joining;
  return Send(room::RejoinRoom{name});
}

bool RoomClient::LeaveRoom(bool becomeInactive) {
  if (state_ != ClientState::Joined) return false;
  state_ = ClientState::Leaving;
  return Send(room::LeaveRoom{becomeInactive});
}

bool RoomClient::SetRoomProperties(const Properties& props, const Properties& expected,
                                   PropertyWriteDone done) {
  return WriteProperties(0, props, expected, std::move(done));
}

bool RoomClient::SetPlayerProperties(const Properties& props, const Properties& expected,
                                     PropertyWriteDone done) {
  return WriteProperties(localActor_, props, expected, std::move(done));
}

bool RoomClient::WriteProperties(int32_t actor, const Properties& props, const Properties& expected,
                                 PropertyWriteDone done) {
  if (!InRoom()) return false;
  int32_t id = 0;
  if (done) {
    id = nextRequestId_;
    nextRequestId_ = nextRequestId_ == INT32_MAX ? 1 : nextRequestId_ + 1;
  }
  if (!Send(SetProperties{actor, props, expected, id})) return false;
  if (done) pendingWrites_[id] = std::move(done);
  return true;
}

void RoomClient::FinishWrite(int32_t requestId, PropertyWriteResult result) {
  auto it = pendingWrites_.find(requestId);
  if (it == pendingWrites_.end()) return;
  PropertyWriteDone done = std::move(it->second);
  pendingWrites_.erase(it);
  done(result);
}

// The room is gone before these writes were answered.
void RoomClient::LoseWrites() {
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
  bool local = target == RpcTarget::ToAll || target == RpcTarget::ToAllBuffered ||
               (target == RpcTarget::ToMaster && IsMasterClient()) ||
               (target == RpcTarget::ToPlayer && targetActor == localActor_);
  bool remote = !(target == RpcTarget::ToMaster && IsMasterClient()) &&
                !(target == RpcTarget::ToPlayer && targetActor == localActor_);
  bool sent = !remote || Send(room::SendRpc{viewId, method, target, targetActor, args});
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
  ObjectInfo info{viewId,      templateName, position, rotation, data, roomObject ? 0 : localActor_,
                  localActor_, roomObject,   ownership};
  Announce(info);
  return info;
}

int32_t RoomClient::AllocateViewId() {
  if (!InRoom()) return 0;
  int32_t base = localActor_ * ViewIdsPerActor;
  for (int tries = 0; tries < ViewIdsPerActor; ++tries) {
    int32_t slot = nextViewSlot_;
    nextViewSlot_ = nextViewSlot_ % (ViewIdsPerActor - 1) + 1;
    if (!objects_.count(base + slot)) return base + slot;
  }
  return 0;
}

bool RoomClient::Announce(const ObjectInfo& info) {
  if (!InRoom()) return false;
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
  return InRoom() && Send(ViewSync{viewId, stream}, Channel::Sequenced);
}

bool RoomClient::SetMasterClient(int32_t actor) {
  return InRoom() && Send(room::SetMasterClient{actor, room_.masterClient});
}

bool RoomClient::SetLevel(const std::string& level) {
  if (!IsMasterClient()) return false;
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
  if (transport_) transport_->Flush();
}

const Player* RoomClient::LocalPlayer() const {
  return InRoom() ? room_.Find(localActor_) : nullptr;
}

const Player* RoomClient::NextPlayer(int32_t actor) const {
  if (!InRoom()) return nullptr;
  const Player* first = nullptr;
  for (const auto& [number, p] : room_.players) {
    if (p.isInactive) continue;
    if (number > actor) return &p;
    if (!first) first = &p;
  }
  return first && first->actorNumber != actor ? first : nullptr;
}

int32_t RoomClient::OwnerOf(int32_t viewId) const {
  if (auto it = objects_.find(viewId); it != objects_.end()) return it->second.owner;
  auto it = sceneOwners_.find(viewId);
  return it == sceneOwners_.end() ? 0 : it->second;
}

bool RoomClient::IsMine(int32_t viewId) const {
  if (!LastRoom()) return false;
  int32_t owner = OwnerOf(viewId);
  const Player* p = room_.Find(owner);
  if (owner == 0 || !p || p->isInactive) return room_.masterClient == localActor_;
  return owner == localActor_;
}

void RoomClient::Service(double now) {
  now_ = now;
  if (!transport_) return;
  while (auto event = transport_->Poll())
    OnTransportEvent(*event, now);

  if (state_ == ClientState::ProbingRegions) {
    bool done = std::all_of(probes_.begin(), probes_.end(),
                            [](const Probe& p) { return p.failed || p.rtt >= 0; });
    if (done || now - probeStarted_ > ProbeTimeout) FinishProbe(now);
  } else if ((state_ == ClientState::Connecting || state_ == ClientState::Authenticating) &&
             now - connectStarted_ > ConnectTimeout) {
    Lost(DisconnectCause::ConnectFailed);
  } else if (IsConnected()) {
    double timeout = (background_ ? backgroundTimeoutMs_ : timeoutMs_) / 1000.0;
    if (now - lastHeard_ > timeout) {
      Lost(DisconnectCause::ClientTimeout);
    } else if (lastPing_ < 0 ||
               now - lastPing_ >= (pingsSent_ < FastPings ? FastPingInterval : pingInterval_)) {
      lastPing_ = now;
      ++pingsSent_;
      Send(Ping{now}, Channel::Sequenced);
    }
  }

  while (queueRunning_ && !inbox_.empty() && state_ != ClientState::Disconnected) {
    QueuedMessage message = std::move(inbox_.front());
    inbox_.pop_front();
    Dispatch(message, now);
  }
}

void RoomClient::Lost(DisconnectCause cause, const std::string& why) {
  if (state_ == ClientState::Disconnected) return;
  if (!why.empty() && log_) {
    log_(Printable("room client: the connection to " + address_ +
                   " ends: " + DisconnectCauseName(cause) + ": " + why));
  }
  ClientState stateBefore = state_;
  if (transport_ && link_ != 0) transport_->Close(link_);
  link_ = 0;
  state_ = ClientState::Disconnected;
  inbox_.clear();
  lastCause_ = cause;
  // The room this client dropped out of stays readable (players, master, owners) until
  // the game rejoins, joins another room, disconnects or forgets it.
  if (InRoomState(stateBefore)) keptRoom_ = true;
  if (!keptRoom_) ResetRoom();
  inLobby_ = false;
  LoseWrites();
  L().OnDisconnected(cause);
}

void RoomClient::OnTransportEvent(TransportEvent& event, double now) {
  for (auto& p : probes_) {
    if (p.link != event.link || state_ != ClientState::ProbingRegions) continue;
    if (event.kind == TransportEvent::Kind::Connected) {
      p.sentAt = now;
      transport_->Send(p.link, Channel::Reliable, Encode(Ping{now}));
    } else if (event.kind == TransportEvent::Kind::Disconnected) {
      p.failed = true;
    } else if (p.rtt < 0) {
      p.rtt = now - p.sentAt;
    }
    return;
  }
  if (event.link != link_ || link_ == 0) return;
  switch (event.kind) {
    case TransportEvent::Kind::Connected: {
      state_ = ClientState::Authenticating;
      lastHeard_ = now;
      Hello hello;
      hello.appId = settings_.appId;
      hello.appVersion = settings_.appVersion;
      hello.region = region_;
      hello.nickName = nickName_;
      if (sendToken_) hello.token = token_;
      Send(hello);
      return;
    }
    case TransportEvent::Kind::Disconnected:
      Lost(state_ == ClientState::Connecting ? DisconnectCause::ConnectFailed
                                             : DisconnectCause::Exception);
      return;
    case TransportEvent::Kind::Received:
      break;
  }
  lastHeard_ = now;
  Received<ToClient> received = DecodeAs<ToClient>(event.data);
  if (!received.message) return Lost(DisconnectCause::ProtocolError, received.error);
  // The clock and the connection's end are handled on arrival; the rest waits for the
  // message queue.
  std::visit(Overloaded{
                 [&](const Pong& m) {
    clock_.AddSample(m.clientTime, m.serverTime, now); },
                 [&](const room::Disconnect& m) {
    Lost(m.cause); },
                 [&](Welcome& m) {
    clock_.Reset();
    clock_.Seed(m.serverTime, now);
    lastPing_ = -1;
    pingsSent_ = 0;
    inbox_.push_back(std::move(m));
                 },
                 [&]<class M>(M& m) requires IsOneOf<M, QueuedMessage> { Hold(std::move(m));
}
,
}  // namespace egress::room
,
             *received.message);
}

void RoomClient::Hold(QueuedMessage message) {
  if (inbox_.size() >= MaxHeldMessages) {
    return Lost(DisconnectCause::LimitExceeded, "the server sent more than " +
                                                    std::to_string(MaxHeldMessages) +
                                                    " messages while the message queue was off");
  }
  inbox_.push_back(std::move(message));
}

Player RoomClient::ToPlayer(const ActorInfo& info) const {
  return {info.actorNumber, info.nickName,   info.userId,
          info.properties,  info.isInactive, info.actorNumber == localActor_};
}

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
  if (!InRoom()) ClearRoom();
}

void RoomClient::ApplySnapshot(const RoomJoined& s) {
  keptRoom_ = false;
  localActor_ = s.localActor;
  room_ = RoomInfo{};
  room_.name = s.name;
  room_.options = s.options;
  room_.masterClient = s.masterActor;
  room_.level = s.level;
  for (const auto& a : s.actors)
    room_.players[a.actorNumber] = ToPlayer(a);
  objects_.clear();
  for (const auto& o : s.objects)
    objects_[o.viewId] = o;
  sceneOwners_.clear();
  for (size_t i = 0; i + 1 < s.sceneViewOwners.size(); i += 2) {
    sceneOwners_[s.sceneViewOwners[i]] = s.sceneViewOwners[i + 1];
  }
  lastRoom_ = s.name;
  inLobby_ = false;
  state_ = ClientState::Joined;
}

void RoomClient::ApplyFailure(const OperationFailed& m) {
  auto op = static_cast<MessageId>(m.operation);
  bool joining = state_ == ClientState::Joining;
  switch (op) {
    case MessageId::CreateRoom:
    case MessageId::JoinRoom:
    case MessageId::JoinOrCreateRoom:
    case MessageId::JoinRandomRoom:
    case MessageId::RejoinRoom:
      if (joining) state_ = ClientState::ConnectedToMaster;
      break;
    default:
      break;
  }
  if (op == MessageId::SetProperties && pendingWrites_.count(m.requestId)) {
    return FinishWrite(m.requestId, {PropertyWriteResult::Outcome::Refused, m.code, m.message});
  }
  switch (op) {
    case MessageId::CreateRoom:
      L().OnCreateRoomFailed(m.code, m.message);
      break;
    case MessageId::JoinRoom:
    case MessageId::JoinOrCreateRoom:
    case MessageId::RejoinRoom:
      L().OnJoinRoomFailed(m.code, m.message);
      break;
    case MessageId::JoinRandomRoom:
      L().OnJoinRandomFailed(m.code, m.message);
      break;
    default:
      L().OnOperationFailed(op, m.code, m.message);
      break;
  }
}

void RoomClient::Dispatch(QueuedMessage& message, double now) {
  bool roomTraffic =
      std::visit([](const auto& m) { return IsRoomTraffic<std::decay_t<decltype(m)>>; }, message);
  if (roomTraffic && !InRoom()) return;  // it crossed a leave
  std::visit(
      Overloaded{
          [&](const Welcome& m) { OnWelcome(m, now); },
          [&](const OperationFailed& m) { ApplyFailure(m); },
          [&](const LobbyJoined&) {
            inLobby_ = true;
            L().OnJoinedLobby();
          },
          [&](const RoomJoined& m) {
            ApplySnapshot(m);
            L().OnRoomSnapshot(m);
            L().OnJoinedRoom();
          },
          [&](const RoomLeft&) {
            ResetRoom();
            state_ = ClientState::ConnectedToMaster;
            LoseWrites();
            L().OnLeftRoom();
          },
          [&](const PlayerJoined& m) {
            Player p = ToPlayer(m.actor);
            room_.players[p.actorNumber] = p;
            L().OnPlayerEntered(p);
          },
          [&](const PlayerLeft& m) { OnPlayerLeft(m); },
          [&](const MasterChanged& m) {
            room_.masterClient = m.newMaster;
            const Player* p = room_.Find(m.newMaster);
            L().OnMasterClientSwitched(p ? *p : Player{});
          },
          [&](const PropertiesChanged& m) { OnPropertiesChanged(m); },
          [&](const EventReceived& m) { L().OnEvent(m.code, m.payload, m.sender); },
          [&](const RpcReceived& m) { L().OnRpc(m.call); },
          [&](const ObjectInstantiated& m) {
            objects_[m.object.viewId] = m.object;
            L().OnInstantiate(m.object);
          },
          [&](const ObjectDestroyed& m) {
            objects_.erase(m.viewId);
            L().OnDestroy(m.viewId);
          },
          [&](const OwnershipChanged& m) { OnOwnershipChanged(m); },
          [&](const OwnershipRequested& m) { L().OnOwnershipRequested(m.viewId, m.requester); },
          [&](const OwnershipFailed& m) { L().OnOwnershipFailed(m.viewId, m.owner); },
          [&](const ViewSynced& m) { L().OnViewSync(m.viewId, m.sender, m.stream); },
          [&](const LevelChanged& m) {
            StartLevel(m.level);
            L().OnLevelChanged(m.level);
          },
          [&](const RoomFlagsChanged& m) {
            room_.options.isOpen = m.isOpen;
            room_.options.isVisible = m.isVisible;
          },
      },
      message);
}

void RoomClient::OnWelcome(const Welcome& m, double now) {
  token_ = m.token;
  userId_ = m.userId;
  // Often enough that the server never mistakes this client for a silent one.
  pingInterval_ = m.timeoutMs > 0 ? std::min(PingInterval, m.timeoutMs / 4000.0) : PingInterval;
  region_ = m.region;
  state_ = ClientState::ConnectedToMaster;
  lastHeard_ = now;
  if (background_) {
    AskForKeepAlive();
  } else {
    transport_->SetTimeout(link_, static_cast<uint32_t>(std::max(timeoutMs_, 0)));
  }
  L().OnConnectedToMaster();
  if (rejoinOnWelcome_ && state_ == ClientState::ConnectedToMaster) {
    rejoinOnWelcome_ = false;
    RejoinRoom(lastRoom_);
  }
}

void RoomClient::OnPlayerLeft(const PlayerLeft& m) {
  auto it = room_.players.find(m.actorNumber);
  if (it == room_.players.end()) return;
  Player p = it->second;
  p.isInactive = m.becameInactive;
  if (m.becameInactive) {
    it->second.isInactive = true;
  } else {
    room_.players.erase(it);
  }
  L().OnPlayerLeft(p);
}

void RoomClient::OnPropertiesChanged(const PropertiesChanged& m) {
  if (m.actorNumber == 0) {
    MergeProperties(room_.options.customProperties, m.changed);
    L().OnRoomPropertiesChanged(m.changed);
  } else if (auto it = room_.players.find(m.actorNumber); it != room_.players.end()) {
    MergeProperties(it->second.properties, m.changed);
    L().OnPlayerPropertiesChanged(it->second, m.changed);
  }
  if (m.requestId != 0 && m.sender == localActor_) {
    FinishWrite(m.requestId, {PropertyWriteResult::Outcome::Applied, ErrorCode::Ok, ""});
  }
}

void RoomClient::OnOwnershipChanged(const OwnershipChanged& m) {
  if (auto it = objects_.find(m.viewId); it != objects_.end()) {
    it->second.owner = m.newOwner;
  } else {
    sceneOwners_[m.viewId] = m.newOwner;
  }
  L().OnOwnershipTransferred(m.viewId, m.newOwner, m.oldOwner);
}

}  // namespace egress::room
