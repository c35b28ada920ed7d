#pragma once

#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/room/Protocol.h"
#include "platform/room/Value.h"

namespace egress::room {

// Every message of the room protocol, declared once. Ids are explicit and never
// reused; 1..63 travel from client to server, 64..127 from server to client. Each
// message has one Serialize routine used to write, count and read it; reading checks
// every field's kind and range as it is unpacked.

// ---- Records nested in messages ----

struct RoomOptions {
  int32_t maxPlayers = 0;       // 0 = the server's limit
  int32_t playerTtlMs = 0;      // how long an absent actor stays inactive; < 0 = forever
  int32_t emptyRoomTtlMs = 0;   // how long a room without active actors is kept
  bool isVisible = true;        // listed for random matchmaking
  bool isOpen = true;           // accepts joiners
  Properties customProperties;  // set at creation
  std::vector<std::string> lobbyProperties;  // keys of customProperties visible in the lobby

  template <class S>
  bool Serialize(S& s) {
    return s.Int(maxPlayers, 0, 255, "maxPlayers") &&
           s.Int(playerTtlMs, -1, INT32_MAX, "playerTtlMs") &&
           s.Int(emptyRoomTtlMs, 0, INT32_MAX, "emptyRoomTtlMs") &&
           s.Bool(isVisible, "isVisible") && s.Bool(isOpen, "isOpen") &&
           s.Properties(customProperties, MaxWireMap, "customProperties") &&
           s.Strings(lobbyProperties, 64, 256, "lobbyProperties");
  }
};

struct ActorInfo {
  int32_t actorNumber = 0;
  std::string nickName;
  std::string userId;  // public identity; the secret token never leaves the server
  Properties properties;
  bool isInactive = false;

  template <class S>
  bool Serialize(S& s) {
    return s.Int(actorNumber, 1, MaxActorNumber, "actorNumber") &&
           s.String(nickName, MaxNameBytes, "nickName") &&
           s.String(userId, MaxTokenBytes, "userId") &&
           s.Properties(properties, MaxWireMap, "properties") && s.Bool(isInactive, "isInactive");
  }
};

struct ObjectInfo {
  int32_t viewId = 0;
  std::string templateName;
  egress::Vector3 position;
  egress::Quaternion rotation;
  Value::Array data;  // instantiation data
  int32_t owner = 0;  // actor number; 0 = the room (the master client acts for it)
  int32_t creator = 0;
  bool isRoomObject = false;
  OwnershipMode ownership = OwnershipMode::Fixed;

  template <class S>
  bool Serialize(S& s) {
    return s.Int(viewId, 1, MaxViewId, "viewId") &&
           s.String(templateName, MaxNameBytes, "templateName") &&
           s.Vector3(position, "position") && s.Quaternion(rotation, "rotation") &&
           s.Array(data, MaxWireArray, "data") && s.Int(owner, 0, MaxActorNumber, "owner") &&
           s.Int(creator, 0, MaxActorNumber, "creator") && s.Bool(isRoomObject, "isRoomObject") &&
           s.Enum(ownership, LastOwnershipMode, "ownership");
  }
};

// A remote call as delivered (live or replayed from the room's buffer).
struct RpcCall {
  int32_t viewId = 0;
  std::string method;
  Value::Array args;
  int32_t sender = 0;
  double serverTime = 0;

  template <class S>
  bool Serialize(S& s) {
    return s.Int(viewId, 1, MaxViewId, "viewId") && s.String(method, MaxMethodBytes, "method") &&
           s.Array(args, MaxWireArray, "args") && s.Int(sender, 0, MaxActorNumber, "sender") &&
           s.Double(serverTime, "serverTime");
  }
};

// ---- Client to server ----

struct Hello {
  int32_t protocolVersion = ProtocolVersion;
  std::string appId;
  std::string appVersion;
  std::string region;  // must be one the server serves
  std::string nickName;
  std::string token;  // empty on a first connection; the issued token to come back
  template <class S>
  bool Serialize(S& s) {
    return s.Int(protocolVersion, 0, INT32_MAX, "protocolVersion") &&
           s.String(appId, MaxNameBytes, "appId") &&
           s.String(appVersion, MaxNameBytes, "appVersion") &&
           s.String(region, MaxNameBytes, "region") &&
           s.String(nickName, MaxNameBytes, "nickName") && s.String(token, MaxTokenBytes, "token");
  }
};

struct Ping {
  double clientTime = 0;
  template <class S>
  bool Serialize(S& s) {
    return s.Double(clientTime, "clientTime");
  }
};

// Asks the server to wait this long for the client before timing it out.
struct KeepAlive {
  int32_t timeoutMs = 0;
  template <class S>
  bool Serialize(S& s) {
    return s.Int(timeoutMs, 0, INT32_MAX, "timeoutMs");
  }
};

struct JoinLobby {
  template <class S>
  bool Serialize(S&) {
    return true;
  }
};

struct CreateRoom {
  std::string name;  // empty: the server generates one
  RoomOptions options;
  template <class S>
  bool Serialize(S& s) {
    return s.String(name, MaxNameBytes, "name") && s.Object(options, "options");
  }
};

struct JoinRoom {
  std::string name;
  template <class S>
  bool Serialize(S& s) {
    return s.String(name, MaxNameBytes, "name");
  }
};

struct JoinOrCreateRoom {
  std::string name;
  RoomOptions options;
  template <class S>
  bool Serialize(S& s) {
    return s.String(name, MaxNameBytes, "name") && s.Object(options, "options");
  }
};

struct JoinRandomRoom {
  Properties expected;             // lobby-listed properties that must be equal
  int32_t expectedMaxPlayers = 0;  // 0 = any size
  template <class S>
  bool Serialize(S& s) {
    return s.Properties(expected, 64, "expected") &&
           s.Int(expectedMaxPlayers, 0, 255, "expectedMaxPlayers");
  }
};

struct RejoinRoom {
  std::string name;
  template <class S>
  bool Serialize(S& s) {
    return s.String(name, MaxNameBytes, "name");
  }
};

struct LeaveRoom {
  bool becomeInactive = false;  // keep the actor for the room's player time-to-live
  template <class S>
  bool Serialize(S& s) {
    return s.Bool(becomeInactive, "becomeInactive");
  }
};

struct SetProperties {
  int32_t actorNumber = 0;  // 0 = the room's properties
  Properties properties;
  Properties expected;    // applied only if these equal the current values (null = absent)
  int32_t requestId = 0;  // the writer's own number for the answer; 0 = no answer wanted
  template <class S>
  bool Serialize(S& s) {
    return s.Int(actorNumber, 0, MaxActorNumber, "actorNumber") &&
           s.Properties(properties, MaxWireMap, "properties") &&
           s.Properties(expected, MaxWireMap, "expected") &&
           s.Int(requestId, 0, INT32_MAX, "requestId");
  }
};

struct RaiseEvent {
  uint8_t code = 0;
  Value payload;
  EventReceivers receivers = EventReceivers::Others;
  Value::IntArray targetActors;  // for EventReceivers::Actors
  template <class S>
  bool Serialize(S& s) {
    return s.Byte(code, 0, 255, "code") && s.Value(payload, "payload") &&
           s.Enum(receivers, LastEventReceivers, "receivers") &&
           s.IntArray(targetActors, 256, "targetActors");
  }
};

struct SendRpc {
  int32_t viewId = 0;
  std::string method;
  RpcTarget target = RpcTarget::ToAll;
  int32_t targetActor = 0;  // for RpcTarget::ToPlayer
  Value::Array args;
  template <class S>
  bool Serialize(S& s) {
    return s.Int(viewId, 1, MaxViewId, "viewId") && s.String(method, MaxMethodBytes, "method") &&
           s.Enum(target, LastRpcTarget, "target") &&
           s.Int(targetActor, 0, MaxActorNumber, "targetActor") &&
           s.Array(args, MaxWireArray, "args");
  }
};

struct Instantiate {
  ObjectInfo object;  // owner and creator are stamped by the server
  std::string level;  // the level the creator is in; the object belongs to it
  template <class S>
  bool Serialize(S& s) {
    return s.Object(object, "object") && s.String(level, MaxNameBytes, "level");
  }
};

struct Destroy {
  int32_t viewId = 0;
  template <class S>
  bool Serialize(S& s) {
    return s.Int(viewId, 1, MaxViewId, "viewId");
  }
};

struct DestroyAll {
  template <class S>
  bool Serialize(S&) {
    return true;
  }
};

struct RemoveBufferedRpcs {
  int32_t viewId = 0;
  std::string method;  // empty: every buffered call of the view
  template <class S>
  bool Serialize(S& s) {
    return s.Int(viewId, 1, MaxViewId, "viewId") && s.String(method, MaxMethodBytes, "method");
  }
};

struct TransferOwnership {
  int32_t viewId = 0;
  int32_t newOwner = 0;
  template <class S>
  bool Serialize(S& s) {
    return s.Int(viewId, 1, MaxViewId, "viewId") && s.Int(newOwner, 0, MaxActorNumber, "newOwner");
  }
};

struct RequestOwnership {
  int32_t viewId = 0;
  template <class S>
  bool Serialize(S& s) {
    return s.Int(viewId, 1, MaxViewId, "viewId");
  }
};

// The owner's stream of one view; unreliable and sequenced.
struct ViewSync {
  int32_t viewId = 0;
  Value::Array stream;
  template <class S>
  bool Serialize(S& s) {
    return s.Int(viewId, 1, MaxViewId, "viewId") && s.Array(stream, MaxWireArray, "stream");
  }
};

struct SetMasterClient {
  int32_t newMaster = 0;
  int32_t expectedMaster = 0;  // applied only if this is still the master
  template <class S>
  bool Serialize(S& s) {
    return s.Int(newMaster, 1, MaxActorNumber, "newMaster") &&
           s.Int(expectedMaster, 0, MaxActorNumber, "expectedMaster");
  }
};

// The level the master client has loaded; the others and later joiners follow.
struct SetLevel {
  std::string level;
  template <class S>
  bool Serialize(S& s) {
    return s.String(level, MaxNameBytes, "level");
  }
};

struct SetRoomFlags {
  bool isOpen = true;
  bool isVisible = true;
  template <class S>
  bool Serialize(S& s) {
    return s.Bool(isOpen, "isOpen") && s.Bool(isVisible, "isVisible");
  }
};

// ---- Server to client ----

struct Welcome {
  std::string token;   // secret; presented again to rejoin as the same user
  std::string userId;  // public
  std::string region;
  double serverTime = 0;
  int32_t timeoutMs = 0;  // the server drops a client silent for this long
  template <class S>
  bool Serialize(S& s) {
    return s.String(token, MaxTokenBytes, "token") && s.String(userId, MaxTokenBytes, "userId") &&
           s.String(region, MaxNameBytes, "region") && s.Double(serverTime, "serverTime") &&
           s.Int(timeoutMs, 0, INT32_MAX, "timeoutMs");
  }
};

struct Pong {
  double clientTime = 0;
  double serverTime = 0;
  template <class S>
  bool Serialize(S& s) {
    return s.Double(clientTime, "clientTime") && s.Double(serverTime, "serverTime");
  }
};

struct Disconnect {
  DisconnectCause cause = DisconnectCause::ServerUnknown;
  std::string message;
  template <class S>
  bool Serialize(S& s) {
    int32_t raw = static_cast<int32_t>(cause);
    if (!s.Int(raw, 0, 255, "cause")) return false;
    cause = static_cast<DisconnectCause>(raw);
    return s.String(message, MaxTextBytes, "message");
  }
};

struct OperationFailed {
  uint8_t operation = 0;  // id of the refused request
  ErrorCode code = ErrorCode::InvalidOperation;
  std::string message;
  int32_t requestId = 0;  // the refused request's own number (SetProperties), else 0
  template <class S>
  bool Serialize(S& s) {
    int32_t raw = static_cast<int32_t>(code);
    if (!s.Byte(operation, 0, 255, "operation") || !s.Int(raw, 0, 1000, "code")) return false;
    code = static_cast<ErrorCode>(raw);
    return s.String(message, MaxTextBytes, "message") &&
           s.Int(requestId, 0, INT32_MAX, "requestId");
  }
};

struct LobbyJoined {
  template <class S>
  bool Serialize(S&) {
    return true;
  }
};

// Everything a joiner needs, in the order it is applied: the room, its actors, the
// level, the objects, then the buffered calls.
struct RoomJoined {
  std::string name;
  RoomOptions options;  // customProperties holds the room's current properties
  std::vector<ActorInfo> actors;
  int32_t localActor = 0;
  int32_t masterActor = 0;
  std::string level;
  std::vector<ObjectInfo> objects;
  std::vector<RpcCall> bufferedCalls;
  Value::IntArray destroyedSceneViews;
  Value::IntArray sceneViewOwners;  // pairs: view id, owner
  template <class S>
  bool Serialize(S& s) {
    return s.String(name, MaxNameBytes, "name") && s.Object(options, "options") &&
           s.List(actors, MaxListedActors, "actors") &&
           s.Int(localActor, 1, MaxActorNumber, "localActor") &&
           s.Int(masterActor, 0, MaxActorNumber, "masterActor") &&
           s.String(level, MaxNameBytes, "level") && s.List(objects, MaxListedObjects, "objects") &&
           s.List(bufferedCalls, MaxListedCalls, "bufferedCalls") &&
           s.IntArray(destroyedSceneViews, MaxWireArray, "destroyedSceneViews") &&
           s.IntArray(sceneViewOwners, MaxWireArray, "sceneViewOwners");
  }
};

struct RoomLeft {
  template <class S>
  bool Serialize(S&) {
    return true;
  }
};

struct PlayerJoined {
  ActorInfo actor;
  template <class S>
  bool Serialize(S& s) {
    return s.Object(actor, "actor");
  }
};

struct PlayerLeft {
  int32_t actorNumber = 0;
  bool becameInactive = false;
  template <class S>
  bool Serialize(S& s) {
    return s.Int(actorNumber, 1, MaxActorNumber, "actorNumber") &&
           s.Bool(becameInactive, "becameInactive");
  }
};

struct MasterChanged {
  int32_t newMaster = 0;
  template <class S>
  bool Serialize(S& s) {
    return s.Int(newMaster, 0, MaxActorNumber, "newMaster");
  }
};

struct PropertiesChanged {
  int32_t actorNumber = 0;  // 0 = the room
  Properties changed;
  int32_t sender = 0;
  int32_t requestId = 0;  // the sender's number for its write (meaningful to the sender only)
  template <class S>
  bool Serialize(S& s) {
    return s.Int(actorNumber, 0, MaxActorNumber, "actorNumber") &&
           s.Properties(changed, MaxWireMap, "changed") &&
           s.Int(sender, 0, MaxActorNumber, "sender") &&
           s.Int(requestId, 0, INT32_MAX, "requestId");
  }
};

struct EventReceived {
  uint8_t code = 0;
  Value payload;
  int32_t sender = 0;
  template <class S>
  bool Serialize(S& s) {
    return s.Byte(code, 0, 255, "code") && s.Value(payload, "payload") &&
           s.Int(sender, 0, MaxActorNumber, "sender");
  }
};

struct RpcReceived {
  RpcCall call;
  template <class S>
  bool Serialize(S& s) {
    return s.Object(call, "call");
  }
};

struct ObjectInstantiated {
  ObjectInfo object;
  template <class S>
  bool Serialize(S& s) {
    return s.Object(object, "object");
  }
};

struct ObjectDestroyed {
  int32_t viewId = 0;
  template <class S>
  bool Serialize(S& s) {
    return s.Int(viewId, 1, MaxViewId, "viewId");
  }
};

struct OwnershipChanged {
  int32_t viewId = 0;
  int32_t newOwner = 0;
  int32_t oldOwner = 0;
  template <class S>
  bool Serialize(S& s) {
    return s.Int(viewId, 1, MaxViewId, "viewId") &&
           s.Int(newOwner, 0, MaxActorNumber, "newOwner") &&
           s.Int(oldOwner, 0, MaxActorNumber, "oldOwner");
  }
};

struct OwnershipRequested {
  int32_t viewId = 0;
  int32_t requester = 0;
  template <class S>
  bool Serialize(S& s) {
    return s.Int(viewId, 1, MaxViewId, "viewId") &&
           s.Int(requester, 1, MaxActorNumber, "requester");
  }
};

struct OwnershipFailed {
  int32_t viewId = 0;
  int32_t owner = 0;
  template <class S>
  bool Serialize(S& s) {
    return s.Int(viewId, 1, MaxViewId, "viewId") && s.Int(owner, 0, MaxActorNumber, "owner");
  }
};

struct ViewSynced {
  int32_t viewId = 0;
  int32_t sender = 0;
  Value::Array stream;
  template <class S>
  bool Serialize(S& s) {
    return s.Int(viewId, 1, MaxViewId, "viewId") && s.Int(sender, 1, MaxActorNumber, "sender") &&
           s.Array(stream, MaxWireArray, "stream");
  }
};

struct LevelChanged {
  std::string level;
  template <class S>
  bool Serialize(S& s) {
    return s.String(level, MaxNameBytes, "level");
  }
};

struct RoomFlagsChanged {
  bool isOpen = true;
  bool isVisible = true;
  template <class S>
  bool Serialize(S& s) {
    return s.Bool(isOpen, "isOpen") && s.Bool(isVisible, "isVisible");
  }
};

// The lobby's answer to a matchmaking request: the room is served (or will be created) by
// the node at `address`. The client repeats its request there (a random join as a join of
// `roomName`); it follows only its own lobby, and only for the request it is waiting on.
struct Redirect {
  std::string address;    // the node, as the client's transport connects to it
  uint8_t requested = 0;  // id of the request this answers
  std::string roomName;   // the room to join or create there
  template <class S>
  bool Serialize(S& s) {
    return s.String(address, MaxNameBytes, "address") && s.Byte(requested, 1, 63, "requested") &&
           s.String(roomName, MaxNameBytes, "roomName");
  }
};

// The table: id, message, in groups by who handles them on arrival. Append only; an id
// is never reused. Each side dispatches what it receives with std::visit over an overload
// set of its handlers, so a message that nobody handles does not compile, and a message
// of the other direction, or an id that is not in the table, is refused on arrival.

// Client to server, handled by the server: the connection, the lobby, entering and leaving
// rooms.
#define EGRESS_ROOM_TO_SERVER(X) \
  X(1, Hello)                    \
  X(2, Ping)                     \
  X(3, KeepAlive)                \
  X(4, JoinLobby)                \
  X(5, CreateRoom)               \
  X(6, JoinRoom)                 \
  X(7, JoinOrCreateRoom)         \
  X(8, JoinRandomRoom)           \
  X(9, RejoinRoom)               \
  X(10, LeaveRoom)

// Client to server, handled by the room the sender is in.
#define EGRESS_ROOM_TO_ROOM(X) \
  X(11, SetProperties)         \
  X(12, RaiseEvent)            \
  X(13, SendRpc)               \
  X(14, Instantiate)           \
  X(15, Destroy)               \
  X(16, DestroyAll)            \
  X(17, RemoveBufferedRpcs)    \
  X(18, TransferOwnership)     \
  X(19, RequestOwnership)      \
  X(20, ViewSync)              \
  X(21, SetMasterClient)       \
  X(22, SetLevel)              \
  X(23, SetRoomFlags)

// Server to client, taken by the client's connection as they arrive (the clock, the end).
#define EGRESS_ROOM_TO_CONNECTION(X) \
  X(65, Pong)                        \
  X(66, Disconnect)

// Server to client, dispatched in order while the client's message queue runs.
#define EGRESS_ROOM_TO_CLIENT(X) \
  X(64, Welcome)                 \
  X(67, OperationFailed)         \
  X(68, LobbyJoined)             \
  X(69, RoomJoined)              \
  X(85, Redirect)

// Server to client, about the room the client is in: dispatched like the above, and
// dropped when it crossed the client's leave.
#define EGRESS_ROOM_ROOM_TRAFFIC(X) \
  X(70, RoomLeft)                   \
  X(71, PlayerJoined)               \
  X(72, PlayerLeft)                 \
  X(73, MasterChanged)              \
  X(74, PropertiesChanged)          \
  X(75, EventReceived)              \
  X(76, RpcReceived)                \
  X(77, ObjectInstantiated)         \
  X(78, ObjectDestroyed)            \
  X(79, OwnershipChanged)           \
  X(80, OwnershipRequested)         \
  X(81, OwnershipFailed)            \
  X(82, ViewSynced)                 \
  X(83, LevelChanged)               \
  X(84, RoomFlagsChanged)

#define EGRESS_ROOM_CLIENT_SENDS(X) EGRESS_ROOM_TO_SERVER(X) EGRESS_ROOM_TO_ROOM(X)
#define EGRESS_ROOM_SERVER_SENDS(X) \
  EGRESS_ROOM_TO_CONNECTION(X) EGRESS_ROOM_TO_CLIENT(X) EGRESS_ROOM_ROOM_TRAFFIC(X)
#define EGRESS_ROOM_MESSAGES(X) EGRESS_ROOM_CLIENT_SENDS(X) EGRESS_ROOM_SERVER_SENDS(X)

enum class MessageId : uint8_t {
#define EGRESS_ROOM_ID(id, name) name = id,
  EGRESS_ROOM_MESSAGES(EGRESS_ROOM_ID)
#undef EGRESS_ROOM_ID
};

#define EGRESS_ROOM_CLIENT_ID(id, name) \
  static_assert(id >= 1 && id < 64, #name " travels from a client: its id is 1..63");
#define EGRESS_ROOM_SERVER_ID(id, name) \
  static_assert(id >= 64 && id < 128, #name " travels from the server: its id is 64..127");
EGRESS_ROOM_CLIENT_SENDS(EGRESS_ROOM_CLIENT_ID)
EGRESS_ROOM_SERVER_SENDS(EGRESS_ROOM_SERVER_ID)
#undef EGRESS_ROOM_CLIENT_ID
#undef EGRESS_ROOM_SERVER_ID

template <class T>
struct MessageIdOf;
#define EGRESS_ROOM_ID_OF(id, name)                     \
  template <>                                           \
  struct MessageIdOf<name> {                            \
    static constexpr MessageId value = MessageId::name; \
  };
EGRESS_ROOM_MESSAGES(EGRESS_ROOM_ID_OF)
#undef EGRESS_ROOM_ID_OF

namespace detail {
// std::variant<T...> of a group list that starts with a comma.
template <class First, class... T>
struct VariantOf {
  using type = std::variant<T...>;
};
}  // namespace detail

#define EGRESS_ROOM_TYPE(id, name) , name
// Any message, as the wire decoder reads it (std::monostate when decoding failed).
using AnyMessage = std::variant<std::monostate EGRESS_ROOM_MESSAGES(EGRESS_ROOM_TYPE)>;
// What a server receives.
using ToServer = detail::VariantOf<void EGRESS_ROOM_CLIENT_SENDS(EGRESS_ROOM_TYPE)>::type;
// What the room a sender is in handles.
using RoomRequest = detail::VariantOf<void EGRESS_ROOM_TO_ROOM(EGRESS_ROOM_TYPE)>::type;
// What a client receives.
using ToClient = detail::VariantOf<void EGRESS_ROOM_SERVER_SENDS(EGRESS_ROOM_TYPE)>::type;
// What a client's message queue holds and dispatches.
using QueuedMessage = detail::VariantOf<void EGRESS_ROOM_TO_CLIENT(EGRESS_ROOM_TYPE)
                                            EGRESS_ROOM_ROOM_TRAFFIC(EGRESS_ROOM_TYPE)>::type;
// What a client drops once it has left the room.
using RoomTraffic = detail::VariantOf<void EGRESS_ROOM_ROOM_TRAFFIC(EGRESS_ROOM_TYPE)>::type;
#undef EGRESS_ROOM_TYPE

// True when the variant holds M among its alternatives.
template <class M, class Variant>
inline constexpr bool IsOneOf = false;
template <class M, class... T>
inline constexpr bool IsOneOf<M, std::variant<T...>> = (std::is_same_v<M, T> || ...);

template <class M>
inline constexpr bool IsRoomRequest = IsOneOf<M, RoomRequest>;
template <class M>
inline constexpr bool IsRoomTraffic = IsOneOf<M, RoomTraffic>;

// An overload set of handlers for std::visit. Give it one handler per message it takes,
// never a catch-all, so that a message left out does not compile; a group handled
// elsewhere is routed away before it (if constexpr on IsRoomRequest and the like).
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// The id of the message held by ToServer, ToClient and the other groups (AnyMessage has
// its own IdOf, in Wire.h).
template <class... M>
MessageId IdOf(const std::variant<M...>& message) {
  return std::visit([](const auto& m) { return MessageIdOf<std::decay_t<decltype(m)>>::value; },
                    message);
}

// The number a request carries for its answer (SetProperties), else 0.
template <class... M>
int32_t RequestIdOf(const std::variant<M...>& message) {
  return std::visit(
      [](const auto& m) -> int32_t {
        if constexpr (requires { m.requestId; }) {
          return m.requestId;
        } else {
          return 0;
        }
      },
      message);
}

inline bool IsClientMessage(MessageId id) {
  return static_cast<uint8_t>(id) < 64;
}
const char* MessageName(MessageId id);

}  // namespace egress::room
