#pragma once

#include <cstdint>

namespace egress::room {

// Version of the message table; a peer with another version is refused at Hello.
// 3: a lobby may answer a matchmaking request with Redirect.
constexpr int32_t ProtocolVersion = 3;

// Why a connection ended. Recoverable drops keep the numbers 4..8 and 11, which the
// game's rejoin logic tests for.
enum class DisconnectCause : int32_t {
  None = 0,
  ConnectFailed = 1,          // the server could not be reached
  ClientDisconnect = 2,       // the local client asked to disconnect
  MaxUsers = 3,               // the server holds its maximum of concurrent users
  Exception = 4,              // the connection broke (transport error)
  ServerTimeout = 5,          // the server stopped hearing from this client
  ClientTimeout = 6,          // this client stopped hearing from the server
  ServerLogic = 7,            // the server's rules closed the connection
  ServerUnknown = 8,          // the server closed the connection without a reason
  InvalidRegion = 9,          // the region asked for is not served
  AuthenticationFailed = 10,  // refused at Hello (version, application, identity)
  AuthenticationTicketExpired = 11,
  ApplicationQuit = 12,  // the application is shutting down
  LimitExceeded = 13,    // a size or rate limit was broken
  ProtocolError = 14,    // a malformed or unexpected message
};

const char* DisconnectCauseName(DisconnectCause cause);

// Answer codes of failed operations.
enum class ErrorCode : int32_t {
  Ok = 0,
  InvalidOperation = 1,  // not possible in the current state
  InvalidArgument = 2,
  NotAllowed = 3,  // the sender lacks the right
  RoomNotFound = 10,
  RoomFull = 11,
  RoomClosed = 12,
  RoomExists = 13,
  NoMatchFound = 14,
  AlreadyInRoom = 15,
  NotInRoom = 16,
  AlreadyJoined = 17,  // the user holds an actor in that room (use rejoin)
  RejoinRefused = 18,  // no inactive actor of this user there (or its time ran out)
  ExpectedValueMismatch = 20,
  LimitExceeded = 21,
  UnknownView = 22,
  Unavailable = 23,  // no game node can take the request, or the room directory is unreadable
};

const char* ErrorCodeName(ErrorCode code);

// Who runs a remote call.
enum class RpcTarget : uint8_t {
  ToAll,             // every peer; the sender runs it at once
  ToOthers,          // every other peer
  ToAllBuffered,     // ToAll, and kept for later joiners
  ToOthersBuffered,  // ToOthers, and kept for later joiners
  ToAllViaServer,    // every peer, the sender too, all in the server's order
  ToMaster,          // the master client only
  ToPlayer,          // one actor
  // ToAllBuffered, kept in place of the view's earlier buffered calls of the same method:
  // a state that a later call supersedes holds one place in the room's buffer, whoever
  // sends it (the removal and the new call are one step on the server).
  ToAllBufferedReplacing,
};
constexpr RpcTarget LastRpcTarget = RpcTarget::ToAllBufferedReplacing;

inline bool IsBuffered(RpcTarget t) {
  return t == RpcTarget::ToAllBuffered || t == RpcTarget::ToOthersBuffered ||
         t == RpcTarget::ToAllBufferedReplacing;
}

// Who receives a raised event.
enum class EventReceivers : uint8_t { Others, All, MasterClient, Actors };
constexpr EventReceivers LastEventReceivers = EventReceivers::Actors;

// How a networked object's ownership may move on request.
enum class OwnershipMode : uint8_t {
  Fixed,     // only the owner (or master) gives it away
  Takeover,  // any actor may take it
  Request,   // the owner is asked and decides
};
constexpr OwnershipMode LastOwnershipMode = OwnershipMode::Request;

// View identifiers: scene views (placed in a level, owned by the room) use 1..999;
// actor n allocates its objects' views from n * ViewIdsPerActor upwards.
constexpr int32_t ViewIdsPerActor = 1000;
constexpr int32_t MaxActorNumber = 2000000;
constexpr int32_t MaxViewId = INT32_MAX;

// Hard caps of the encoding; the server's configurable limits sit below them.
constexpr uint32_t MaxWireString = 65535;
constexpr uint32_t MaxWireArray = 8192;
constexpr uint32_t MaxWireMap = 1024;
constexpr uint32_t MaxWireDepth = 12;

// Bounds of single fields on the wire (the server's limits may be tighter).
constexpr uint32_t MaxNameBytes = 128;
constexpr uint32_t MaxMethodBytes = 128;
constexpr uint32_t MaxTextBytes = 1024;
constexpr uint32_t MaxTokenBytes = 64;
constexpr uint32_t MaxListedActors = 4096;
constexpr uint32_t MaxListedObjects = 65536;
constexpr uint32_t MaxListedCalls = 65536;

}  // namespace egress::room
