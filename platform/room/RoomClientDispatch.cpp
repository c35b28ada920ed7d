#include "platform/room/RoomClient.h"

namespace egress::room {

// What the server sends, applied to the client's picture of its room and told to the
// listener in arrival order: one handler per message, so one left out does not compile.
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
            phase_ = ClientState::ConnectedToMaster;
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
  connection_.Welcomed(m, now);
  phase_ = ClientState::ConnectedToMaster;
  L().OnConnectedToMaster();
  if (rejoinOnWelcome_ && phase_ == ClientState::ConnectedToMaster) {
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
  phase_ = ClientState::Joined;
}

void RoomClient::ApplyFailure(const OperationFailed& m) {
  auto op = static_cast<MessageId>(m.operation);
  bool joining = phase_ == ClientState::Joining;
  switch (op) {
    case MessageId::CreateRoom:
    case MessageId::JoinRoom:
    case MessageId::JoinOrCreateRoom:
    case MessageId::JoinRandomRoom:
    case MessageId::RejoinRoom:
      if (joining) phase_ = ClientState::ConnectedToMaster;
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

}  // namespace egress::room
