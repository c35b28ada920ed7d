#include "platform/roomserver/RoomServer.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/room/Text.h"

namespace egress::roomserver {

using room::DisconnectCause;
using room::ErrorCode;
using room::MessageId;

namespace {

bool IsToken(const std::string& token) {
  return token.size() == 32 && std::all_of(token.begin(), token.end(), [](char ch) {
           return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f');
         });
}

}  // namespace

bool RoomServer::Bucket::Take(double amount, double rate, double now) {
  tokens = std::min(rate, tokens + (now - last) * rate);
  last = now;
  if (tokens < amount) return false;
  tokens -= amount;
  return true;
}

RoomServer::RoomServer(ServerConfig config, room::Transport& transport)
    : config_(std::move(config)),
      transport_(transport),
      rng_(config_.seed != 0 ? config_.seed : std::random_device{}()) {}

RoomServer::~RoomServer() = default;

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

void RoomServer::Service(double now) {
  now_ = now;
  while (auto event = transport_.Poll())
    OnEvent(*event, now);

  std::vector<std::pair<room::LinkId, bool>> late;  // link, welcomed
  for (const auto& [link, c] : connections_) {
    if (!c.welcomed && (now - c.connectedAt) * 1000.0 > config_.helloTimeoutMs) {
      late.emplace_back(link, false);
    } else if (c.welcomed && (now - c.lastHeard) * 1000.0 > c.timeoutMs) {
      late.emplace_back(link, true);
    }
  }
  for (auto [link, welcomed] : late) {
    if (welcomed) {
      Drop(link, DisconnectCause::ServerTimeout, "no message within the time-out", now);
    } else {
      Drop(link, DisconnectCause::ProtocolError, "no Hello within the time-out", now);
    }
  }

  std::vector<std::pair<std::string, std::string>> closed;
  lobby_.ForEach([&](Room& r) {
    if (r.Service(now)) closed.emplace_back(r.Region(), r.Name());
  });
  for (const auto& [region, name] : closed) {
    Log("room " + name + " removed");
    lobby_.Remove(region, name);
  }

  for (auto it = users_.begin(); it != users_.end();) {
    bool unused = (now - it->second.lastSeen) * 1000.0 > config_.tokenLifetimeMs;
    it = unused ? users_.erase(it) : std::next(it);
  }
  transport_.Flush();
}

void RoomServer::OnEvent(const room::TransportEvent& event, double now) {
  now_ = now;
  switch (event.kind) {
    case room::TransportEvent::Kind::Connected: {
      Connection c;
      c.link = event.link;
      c.connectedAt = c.lastHeard = now;
      c.timeoutMs = config_.peerTimeoutMs;
      c.messages = {config_.maxMessagesPerSecond, now};
      c.bytes = {config_.maxBytesPerSecond, now};
      connections_[event.link] = c;
      Log("link " + std::to_string(event.link) + " connected");
      break;
    }
    case room::TransportEvent::Kind::Disconnected: {
      auto it = connections_.find(event.link);
      if (it == connections_.end()) return;
      Log("link " + std::to_string(event.link) + " disconnected");
      Forget(it->second, true, now);
      connections_.erase(it);
      break;
    }
    case room::TransportEvent::Kind::Received: {
      auto it = connections_.find(event.link);
      if (it != connections_.end()) OnReceived(it->second, event, now);
      break;
    }
  }
}

void RoomServer::OnReceived(Connection& c, const room::TransportEvent& event, double now) {
  stats_.messagesIn++;
  stats_.bytesIn += event.data.size();
  c.lastHeard = now;
  if (event.data.size() > config_.maxMessageBytes) {
    Drop(c.link, DisconnectCause::LimitExceeded,
         "message of " + std::to_string(event.data.size()) + " bytes is over the limit", now);
    return;
  }
  if (!c.messages.Take(1, config_.maxMessagesPerSecond, now) ||
      !c.bytes.Take(double(event.data.size()), config_.maxBytesPerSecond, now)) {
    Drop(c.link, DisconnectCause::LimitExceeded, "over the message rate limit", now);
    return;
  }
  room::Decoded decoded = room::Decode(event.data);
  if (!decoded.ok()) {
    Drop(c.link, DisconnectCause::ProtocolError, "malformed message: " + decoded.error, now);
    return;
  }
  auto id = static_cast<MessageId>(room::IdOf(decoded.message));
  if (!room::IsClientMessage(id)) {
    Drop(c.link, DisconnectCause::ProtocolError,
         std::string("unexpected message ") + room::MessageName(id), now);
    return;
  }
  if (!c.welcomed && id != MessageId::Hello && id != MessageId::Ping) {
    Drop(c.link, DisconnectCause::ProtocolError,
         std::string(room::MessageName(id)) + " before Hello", now);
    return;
  }
  Handle(c, decoded.message, now);
}

void RoomServer::Handle(Connection& c, room::AnyMessage& message, double now) {
  if (auto* m = std::get_if<room::Hello>(&message)) return OnHello(c, *m, now);
  if (auto* m = std::get_if<room::Ping>(&message)) {
    return Send(c, room::Encode(room::Pong{m->clientTime, now}), room::Channel::Sequenced);
  }
  if (c.welcomed && users_.count(c.token)) users_[c.token].lastSeen = now;
  if (auto* m = std::get_if<room::KeepAlive>(&message)) {
    // Honoured from the server's own time-out up to its maximum, by the transport too.
    c.timeoutMs = std::clamp<double>(m->timeoutMs, config_.peerTimeoutMs, config_.maxPeerTimeoutMs);
    transport_.SetTimeout(c.link, static_cast<uint32_t>(c.timeoutMs));
    return;
  }
  if (std::get_if<room::JoinLobby>(&message)) {
    if (!c.roomName.empty()) {
      return Fail(c, MessageId::JoinLobby, ErrorCode::AlreadyInRoom, "leave the room first");
    }
    c.inLobby = true;
    return Send(c, room::Encode(room::LobbyJoined{}));
  }
  if (auto* m = std::get_if<room::CreateRoom>(&message)) {
    return OnCreate(c, m->name, m->options, now, MessageId::CreateRoom);
  }
  if (auto* m = std::get_if<room::JoinRoom>(&message)) {
    return OnJoin(c, m->name, now, MessageId::JoinRoom);
  }
  if (auto* m = std::get_if<room::JoinOrCreateRoom>(&message)) {
    if (!c.roomName.empty()) {
      return Fail(c, MessageId::JoinOrCreateRoom, ErrorCode::AlreadyInRoom, "leave the room first");
    }
    if (!m->name.empty() && lobby_.Find(c.region, m->name)) {
      return OnJoin(c, m->name, now, MessageId::JoinOrCreateRoom);
    }
    return OnCreate(c, m->name, m->options, now, MessageId::JoinOrCreateRoom);
  }
  if (auto* m = std::get_if<room::JoinRandomRoom>(&message)) return OnJoinRandom(c, *m, now);
  if (auto* m = std::get_if<room::RejoinRoom>(&message)) return OnRejoin(c, *m, now);
  if (auto* m = std::get_if<room::LeaveRoom>(&message)) return OnLeave(c, m->becomeInactive, now);

  Room* r = RoomOf(c);
  if (!r) {
    const auto* write = std::get_if<room::SetProperties>(&message);
    return Fail(c, static_cast<MessageId>(room::IdOf(message)), ErrorCode::NotInRoom,
                "not in a room", write ? write->requestId : 0);
  }
  r->Handle(c.actor, message, now);
}

void RoomServer::OnHello(Connection& c, const room::Hello& m, double now) {
  if (c.welcomed) {
    return Drop(c.link, DisconnectCause::ProtocolError, "a second Hello", now);
  }
  if (m.protocolVersion != room::ProtocolVersion) {
    return Drop(c.link, DisconnectCause::AuthenticationFailed,
                "protocol version " + std::to_string(m.protocolVersion) + " is not served", now);
  }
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
  size_t welcomed = std::count_if(connections_.begin(), connections_.end(),
                                  [](const auto& kv) { return kv.second.welcomed; });
  if (welcomed >= size_t(config_.maxUsers)) {
    return Drop(c.link, DisconnectCause::MaxUsers, "the server is full", now);
  }
  std::string token = m.token;
  if (token.empty()) {
    token = RandomHex(32);
    users_[token] = {"u" + RandomHex(16), 0, now};
  } else if (!IsToken(token)) {
    return Drop(c.link, DisconnectCause::AuthenticationFailed, "malformed token", now);
  } else if (!users_.count(token)) {
    return Drop(c.link, DisconnectCause::AuthenticationTicketExpired,
                "the identity has expired; connect afresh", now);
  }
  User& user = users_[token];
  user.lastSeen = now;
  c.welcomed = true;
  c.token = token;
  c.userId = user.userId;
  c.nickName = m.nickName;
  c.region = m.region;
  c.generation = ++user.generation;
  transport_.SetTimeout(c.link, static_cast<uint32_t>(c.timeoutMs));
  Log("link " + std::to_string(c.link) + " welcomed as " + c.userId + " (" + c.nickName + ") in " +
      c.region);
  Send(c, room::Encode(room::Welcome{token, user.userId, c.region, now, config_.peerTimeoutMs}));
}

void RoomServer::Fail(Connection& c, MessageId op, ErrorCode code, const std::string& why,
                      int32_t requestId) {
  Send(c, room::Encode(room::OperationFailed{static_cast<uint8_t>(op), code, why, requestId}));
}

Room* RoomServer::RoomOf(Connection& c) {
  if (c.roomName.empty()) return nullptr;
  Room* r = lobby_.Find(c.region, c.roomName);
  if (!r) c.roomName.clear(), c.actor = 0;
  return r;
}

void RoomServer::EnterRoom(Connection& c, Room& r, double now) {
  Member member{c.link, c.token, c.userId, c.nickName, c.generation};
  c.roomName = r.Name();
  c.inLobby = false;
  c.actor = r.Join(member, now);
  Log(c.userId + " joined " + r.Name() + " as actor " + std::to_string(c.actor));
}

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
    return Fail(c, op, ErrorCode::LimitExceeded, "the region holds its maximum of rooms");
  }
  if (options.maxPlayers == 0) options.maxPlayers = config_.maxPlayersPerRoom;
  if (options.maxPlayers > config_.maxPlayersPerRoom) {
    return Fail(c, op, ErrorCode::InvalidArgument,
                "at most " + std::to_string(config_.maxPlayersPerRoom) + " players per room");
  }
  if (options.playerTtlMs < 0 || options.playerTtlMs > config_.maxPlayerTtlMs) {
    options.playerTtlMs = config_.maxPlayerTtlMs;
  }
  options.emptyRoomTtlMs = std::min(options.emptyRoomTtlMs, config_.maxEmptyRoomTtlMs);
  if (EncodedSize(options.customProperties) > config_.maxPropertyBytes) {
    return Fail(c, op, ErrorCode::LimitExceeded, "room properties are over the limit");
  }
  Room* r = lobby_.Add(std::make_unique<Room>(c.region, name, std::move(options), config_, *this));
  Log("room " + name + " created in " + c.region);
  EnterRoom(c, *r, now);
}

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
  c.actor = r->Rejoin(member, now);
  if (c.actor == 0) {
    c.roomName.clear();
    return Fail(c, MessageId::RejoinRoom, ErrorCode::RejoinRefused,
                "no actor of this user waits in room " + m.name);
  }
  Log(c.userId + " rejoined " + r->Name() + " as actor " + std::to_string(c.actor));
}

void RoomServer::OnLeave(Connection& c, bool becomeInactive, double now) {
  if (!RoomOf(c)) return Fail(c, MessageId::LeaveRoom, ErrorCode::NotInRoom, "not in a room");
  Forget(c, becomeInactive, now);
  Send(c, room::Encode(room::RoomLeft{}));
}

void RoomServer::Forget(Connection& c, bool becomeInactive, double now) {
  if (Room* r = RoomOf(c)) {
    Log(c.userId + (becomeInactive ? " went away from " : " left ") + r->Name());
    r->Detach(c.actor, c.generation, becomeInactive, now);
  }
  c.roomName.clear();
  c.actor = 0;
}

void RoomServer::Drop(room::LinkId link, DisconnectCause cause, const std::string& why,
                      double now) {
  auto it = connections_.find(link);
  if (it == connections_.end()) return;
  Connection& c = it->second;
  if (cause != DisconnectCause::ServerTimeout) stats_.refused++;
  Log("link " + std::to_string(link) + " dropped: " + room::DisconnectCauseName(cause) + ": " +
      why);
  Send(c, room::Encode(room::Disconnect{cause, why}));
  Forget(c, true, now);
  transport_.Close(link);
  connections_.erase(link);
}

void RoomServer::Replaced(room::LinkId link) {
  auto it = connections_.find(link);
  if (it == connections_.end()) return;
  // The actor already belongs to the newer connection: close this one without touching it.
  it->second.roomName.clear();
  it->second.actor = 0;
  Drop(link, DisconnectCause::ServerLogic, "replaced by a newer connection of the same user", now_);
}

void RoomServer::Shutdown(const std::string& why) {
  std::vector<room::LinkId> links;
  for (const auto& [link, c] : connections_)
    links.push_back(link);
  for (auto link : links)
    Drop(link, DisconnectCause::ServerLogic, why, now_);
  transport_.Flush();
}

void RoomServer::Send(Connection& c, const room::Bytes& bytes, room::Channel channel) {
  SendTo(c.link, channel, bytes);
}

void RoomServer::SendTo(room::LinkId link, room::Channel channel, const room::Bytes& bytes) {
  stats_.messagesOut++;
  stats_.bytesOut += bytes.size();
  transport_.Send(link, channel, bytes);
}

ServerStats RoomServer::Stats() const {
  ServerStats s = stats_;
  s.connections = connections_.size();
  s.rooms = lobby_.Count();
  s.players = 0;
  lobby_.ForEach([&](const Room& r) { s.players += r.ActiveCount(); });
  return s;
}

std::string RoomServer::StatusJson() const {
  ServerStats s = Stats();
  nlohmann::json out = {{"connections", s.connections}, {"rooms", s.rooms},
                        {"players", s.players},         {"messagesIn", s.messagesIn},
                        {"messagesOut", s.messagesOut}, {"bytesIn", s.bytesIn},
                        {"bytesOut", s.bytesOut},       {"refused", s.refused}};
  nlohmann::json rooms = nlohmann::json::array();
  lobby_.ForEach([&](const Room& r) {
    rooms.push_back({{"region", r.Region()},
                     {"name", r.Name()},
                     {"active", r.ActiveCount()},
                     {"slots", r.SlotCount()},
                     {"maxPlayers", r.Options().maxPlayers},
                     {"master", r.Master()},
                     {"objects", r.ObjectCount()},
                     {"bufferedCalls", r.BufferedCount()}});
  });
  out["roomList"] = rooms;
  return out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace egress::roomserver
