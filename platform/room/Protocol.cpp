/*
 * Turns disconnect causes and error codes into fixed text, for instance for logs. Both functions
 * return string literals, so the caller neither frees nor copies them and the pointers stay valid
 * for the whole run.
 */
#include "platform/room/Protocol.h"

namespace egress::room {

// The switch has no default, which lets a compiler warn when a new cause lacks a case. A number
// outside the enum, such as 15 cast from an integer, drops out of the switch and gives "Unknown"
// instead of a null pointer.
const char* DisconnectCauseName(DisconnectCause cause) {
  switch (cause) {
    case DisconnectCause::None:
      return "None";
    case DisconnectCause::ConnectFailed:
      return "ConnectFailed";
    case DisconnectCause::ClientDisconnect:
      return "ClientDisconnect";
    case DisconnectCause::MaxUsers:
      return "MaxUsers";
    case DisconnectCause::Exception:
      return "Exception";
    case DisconnectCause::ServerTimeout:
      return "ServerTimeout";
    case DisconnectCause::ClientTimeout:
      return "ClientTimeout";
    case DisconnectCause::ServerLogic:
      return "ServerLogic";
    case DisconnectCause::ServerUnknown:
      return "ServerUnknown";
    case DisconnectCause::InvalidRegion:
      return "InvalidRegion";
    case DisconnectCause::AuthenticationFailed:
      return "AuthenticationFailed";
    case DisconnectCause::AuthenticationTicketExpired:
      return "AuthenticationTicketExpired";
    case DisconnectCause::ApplicationQuit:
      return "ApplicationQuit";
    case DisconnectCause::LimitExceeded:
      return "LimitExceeded";
    case DisconnectCause::ProtocolError:
      return "ProtocolError";
  }
  return "Unknown";
}

// The codes have gaps, so a cast from 5 or 19 ends at "Unknown" as well. "LimitExceeded" is also
// the name of a disconnect cause, with number 13 there and 21 here, so the text alone does not
// tell which enum it came from.
const char* ErrorCodeName(ErrorCode code) {
  switch (code) {
    case ErrorCode::Ok:
      return "Ok";
    case ErrorCode::InvalidOperation:
      return "InvalidOperation";
    case ErrorCode::InvalidArgument:
      return "InvalidArgument";
    case ErrorCode::NotAllowed:
      return "NotAllowed";
    case ErrorCode::RoomNotFound:
      return "RoomNotFound";
    case ErrorCode::RoomFull:
      return "RoomFull";
    case ErrorCode::RoomClosed:
      return "RoomClosed";
    case ErrorCode::RoomExists:
      return "RoomExists";
    case ErrorCode::NoMatchFound:
      return "NoMatchFound";
    case ErrorCode::AlreadyInRoom:
      return "AlreadyInRoom";
    case ErrorCode::NotInRoom:
      return "NotInRoom";
    case ErrorCode::AlreadyJoined:
      return "AlreadyJoined";
    case ErrorCode::RejoinRefused:
      return "RejoinRefused";
    case ErrorCode::ExpectedValueMismatch:
      return "ExpectedValueMismatch";
    case ErrorCode::LimitExceeded:
      return "LimitExceeded";
    case ErrorCode::UnknownView:
      return "UnknownView";
    case ErrorCode::Unavailable:
      return "Unavailable";
  }
  return "Unknown";
}

}  // namespace egress::room
