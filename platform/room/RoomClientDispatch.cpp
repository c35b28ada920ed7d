/*
 * Applies queued server messages to the client's picture of its room (room_, objects_,
 * sceneOwners_, phase_) and then tells the listener, so a callback sees the state its message left
 * behind. It also carries a matchmaking request across servers: the lobby answers with a redirect,
 * the client hops to the node, repeats the request there, and hops back when it fails or the room
 * is left. hop_, asking_ and failedAtNode_ hold that journey between one Welcome and the next, and
 * OnWelcome reads hop_ to decide which leg has just ended.
 */
#include "platform/room/RoomClient.h"

#include <algorithm>
#include <utility>

#include "platform/room/Wire.h"

namespace egress::room {

// What the server sends, applied to the client's picture of its room and told to the
// listener in arrival order: one handler per message, so one left out does not compile.
void RoomClient::Dispatch(QueuedMessage& message, double now) {
  bool roomTraffic =
      std::visit([](const auto& m) { return IsRoomTraffic<std::decay_t<decltype(m)>>; }, message);
  // InRoom() also holds while Leaving, so room traffic is still applied until RoomLeft arrives.
  if (roomTraffic && !InRoom()) return;  // it crossed a leave
  std::visit(
      Overloaded{
          [&](const Welcome& m) { OnWelcome(m, now); },
          [&](const OperationFailed& m) {
            // A request the lobby sent to a node failed there: the game hears it back at
            // the lobby, where its next request goes.
            if (asking_ && phase_ == ClientState::Joining && !connection_.AtLobby()) {
              // phase_ stays Joining and asking_ stays set through the hop, since the failure is
              // told only after the lobby's Welcome.
              return BackToLobby(m, now);
            }
            ApplyFailure(m);
          },
          [&](const Redirect& m) { FollowRedirect(m, now); },
          [&](const LobbyJoined&) {
            inLobby_ = true;
            L().OnJoinedLobby();
          },
          [&](const RoomJoined& m) {
            asking_.reset();
            // The snapshot goes in before both callbacks, so the listener already finds InRoom()
            // true and the players and objects filled in.
            ApplySnapshot(m);
            L().OnRoomSnapshot(m);
            L().OnJoinedRoom();
          },
          [&](const RoomLeft&) {
            ResetRoom();
            LoseWrites();
            // Away from the lobby OnLeftRoom is held back; OnLobbyAgain calls it once the lobby
            // has welcomed this client.
            if (!connection_.AtLobby()) return BackToLobby(std::nullopt, now);
            phase_ = ClientState::ConnectedToMaster;
            L().OnLeftRoom();
          },
          [&](const PlayerJoined& m) {
            Player p = ToPlayer(m.actor);
            // Assignment rather than insert: an actor still listed as inactive is replaced by its
            // fresh entry when it returns.
            room_.players[p.actorNumber] = p;
            L().OnPlayerEntered(p);
          },
          [&](const PlayerLeft& m) { OnPlayerLeft(m); },
          [&](const MasterChanged& m) {
            room_.masterClient = m.newMaster;
            const Player* p = room_.Find(m.newMaster);
            // A master missing from the player list is reported as a default Player, with actor
            // number 0.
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
  // Taken and cleared in one step, so a later Welcome is not mistaken for the end of this hop.
  Hop hop = std::exchange(hop_, Hop::None);
  // A hop between the lobby and a node is not a new connection for the game.
  if (hop == Hop::ToNode) return OnNodeWelcome();
  phase_ = ClientState::ConnectedToMaster;
  if (hop == Hop::ToLobby) return OnLobbyAgain();
  L().OnConnectedToMaster();
  // The phase is tested again because the callback just above may already have started another
  // request.
  if (rejoinOnWelcome_ && phase_ == ClientState::ConnectedToMaster) {
    rejoinOnWelcome_ = false;
    RejoinRoom(lastRoom_);
  }
}

void RoomClient::OnPlayerLeft(const PlayerLeft& m) {
  auto it = room_.players.find(m.actorNumber);
  if (it == room_.players.end()) return;
  // A copy, because the erase below destroys the entry while the listener still needs the player.
  // A player who became inactive stays in the map, only marked.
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
  // Actor number 0 stands for the room itself; other numbers name a player.
  if (m.actorNumber == 0) {
    MergeProperties(room_.options.customProperties, m.changed);
    L().OnRoomPropertiesChanged(m.changed);
  } else if (auto it = room_.players.find(m.actorNumber); it != room_.players.end()) {
    MergeProperties(it->second.properties, m.changed);
    L().OnPlayerPropertiesChanged(it->second, m.changed);
  }
  // Comes after the change callbacks, so a write's done runs once they have. The sender is
  // compared because every client counts its request ids from 1: two clients can both have a write
  // 1 pending, and only the sender's own may finish.
  if (m.requestId != 0 && m.sender == localActor_) {
    FinishWrite(m.requestId, {PropertyWriteResult::Outcome::Applied, ErrorCode::Ok, ""});
  }
}

void RoomClient::OnOwnershipChanged(const OwnershipChanged& m) {
  if (auto it = objects_.find(m.viewId); it != objects_.end()) {
    it->second.owner = m.newOwner;
  } else {
    // A view with no entry in objects_ is kept as a scene view, whose owner is recorded
    // separately.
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
  // The list is flat pairs of view id and owner: 5, 1, 7, 2 gives view 5 to actor 1 and view 7 to
  // actor 2. Testing i + 1 skips an unpaired last value and, unlike size() - 1, cannot wrap around
  // on an empty list.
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
      // Done before the listener is called, so it may ask for another room from inside the failure
      // callback. A failure arriving in any other phase leaves the phase alone.
      if (joining) phase_ = ClientState::ConnectedToMaster;
      break;
    default:
      break;
  }
  // A refused write goes to its waiting done alone; one without an entry falls through to
  // OnOperationFailed.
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

void RoomClient::Asked(MessageId op, const std::string& name, const RoomOptions& options) {
  asking_ = Asking{op, name, options};
}

std::string RoomClient::RedirectFault(const Redirect& m) const {
  if (!connection_.AtLobby()) {
    return "a redirect from " + connection_.Address() + ", which is not this client's lobby";
  }
  // Must precede the checks below, which dereference asking_.
  if (!asking_ || phase_ != ClientState::Joining) return "a redirect while no room was asked for";
  auto requested = static_cast<MessageId>(m.requested);
  if (requested != asking_->op) {
    return std::string("a redirect for ") + MessageName(requested) + ", but this client asked " +
           MessageName(asking_->op);
  }
  if (m.roomName.empty()) return "a redirect without a room";
  // A request without a name accepts whichever room the lobby picked.
  if (!asking_->name.empty() && m.roomName != asking_->name) {
    return "a redirect into room " + m.roomName + ", not the room asked for";
  }
  // Accepts character codes 33 to 126, so spaces, control characters and non-ASCII bytes are
  // refused whether char is signed or not.
  bool printable =
      std::all_of(m.address.begin(), m.address.end(), [](char ch) { return ch > ' ' && ch < 127; });
  if (m.address.empty() || !printable) return "a redirect to a malformed address";
  if (m.address == connection_.Address()) return "a redirect to the lobby itself";
  return {};
}

void RoomClient::FollowRedirect(const Redirect& m, double now) {
  std::string fault = RedirectFault(m);
  if (!fault.empty()) return connection_.Refuse(fault);
  hopRoom_ = m.roomName;
  // phase_ remains Joining during the hop; the node's Welcome finds ToNode here and repeats the
  // request.
  hop_ = Hop::ToNode;
  inLobby_ = false;
  connection_.Hop(m.address, now);
}

// At the node the lobby chose: the request again, a random join as a join of the room.
void RoomClient::OnNodeWelcome() {
  phase_ = asking_ ? ClientState::Joining : ClientState::ConnectedToMaster;
  if (!asking_) return;
  switch (asking_->op) {
    case MessageId::CreateRoom:
      connection_.Send(Channel::Reliable, Encode(room::CreateRoom{hopRoom_, asking_->options}));
      break;
    case MessageId::JoinOrCreateRoom:
      connection_.Send(Channel::Reliable,
                       Encode(room::JoinOrCreateRoom{hopRoom_, asking_->options}));
      break;
    default:
      connection_.Send(Channel::Reliable, Encode(room::JoinRoom{hopRoom_}));
      break;
  }
}

void RoomClient::BackToLobby(std::optional<OperationFailed> failure, double now) {
  // The node names the operation it was sent, which may differ from the one the game asked for. A
  // random join goes out as JoinRoom; restoring JoinRandomRoom here makes ApplyFailure call
  // OnJoinRandomFailed.
  if (failure && asking_) failure->operation = static_cast<uint8_t>(asking_->op);
  failedAtNode_ = std::move(failure);
  hop_ = Hop::ToLobby;
  // Out of the room and not yet at the lobby: no request can go out until it welcomes.
  if (!failedAtNode_) phase_ = ClientState::Connecting;
  connection_.Hop(connection_.LobbyAddress(), now);
}

// The node the lobby chose is not there (it died after its last heartbeat): the request
// fails, told back at the lobby. False when the lobby cannot be asked either.
bool RoomClient::NodeUnreachable() {
  // Own copies, so the arguments do not depend on strings the connection may change while
  // connecting.
  std::string lobby = connection_.LobbyAddress(), region = connection_.Region();
  // With no request outstanding the test stops here, before any connection is tried.
  if (!asking_ || !connection_.ConnectTo(lobby, region, now_)) return false;
  failedAtNode_ = OperationFailed{static_cast<uint8_t>(asking_->op), ErrorCode::Unavailable,
                                  "the node the lobby chose could not be reached", 0};
  hop_ = Hop::ToLobby;
  return true;
}

// Back at the lobby: the game hears what sent this client there.
void RoomClient::OnLobbyAgain() {
  // No stored failure means the hop began with RoomLeft.
  if (!failedAtNode_) return L().OnLeftRoom();
  // Moved out and cleared before the callback, so a request the listener makes from there is not
  // wiped afterwards.
  OperationFailed failure = std::move(*failedAtNode_);
  failedAtNode_.reset();
  asking_.reset();
  // OnWelcome has just set ConnectedToMaster; Joining lets ApplyFailure treat this like a failure
  // at the lobby and set it back before the listener hears.
  phase_ = ClientState::Joining;
  ApplyFailure(failure);
}

}  // namespace egress::room
