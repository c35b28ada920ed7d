#pragma once

#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/room/Messages.h"
#include "platform/room/Transport.h"
#include "platform/room/Wire.h"
#include "platform/roomserver/ServerConfig.h"
#include "platform/roomserver/Token.h"

namespace egress::roomserver {

using room::Bytes;
using room::LinkId;

class Room;

// Where a room's messages go; the server maps links to its transport.
class RoomOutput {
 public:
  virtual ~RoomOutput() = default;
  virtual void SendTo(LinkId link, room::Channel channel, const Bytes& bytes) = 0;
  // Closes a connection that a newer one of the same user replaced.
  virtual void Replaced(LinkId link) = 0;
  // A request was refused at the named bound (a ServerConfig setting).
  virtual void BoundHit(const char* bound, const std::string& what) = 0;
  // The user's actor left the room for good.
  virtual void ActorGone(const Token& token) = 0;
  // What the room lists for matchmaking changed: its flags, its places or its properties.
  virtual void Relisted(const Room& room) = 0;
};

// Who is joining: one connection of one user.
struct Member {
  LinkId link = 0;
  Token token;
  std::string userId;
  std::string nickName;
  uint32_t generation = 0;  // grows with each connection of the user
};

struct Actor {
  int32_t number = 0;
  Token token;
  std::string userId;
  std::string nickName;
  room::Properties properties;
  size_t propertyBytes = 0;  // as held
  bool inactive = false;
  double inactiveSince = 0;
  LinkId link = 0;
  uint32_t generation = 0;
};

// One room: its actors and master client, properties, objects, buffered calls and the
// level. It knows nothing of transports or other rooms, so rooms can later be served by
// several threads or machines behind a shared lobby registry.
class Room {
 public:
  Room(std::string region, std::string name, room::RoomOptions options, const ServerConfig& config,
       RoomOutput& output);

  const std::string& Region() const { return region_; }
  const std::string& Name() const { return name_; }
  const room::RoomOptions& Options() const { return options_; }
  const room::Properties& Properties() const { return options_.customProperties; }
  int32_t Master() const { return master_; }
  int ActiveCount() const;
  int SlotCount() const { return static_cast<int>(actors_.size()); }
  bool IsFull() const { return SlotCount() >= options_.maxPlayers; }
  const std::map<int32_t, Actor>& Actors() const { return actors_; }
  size_t ObjectCount() const { return objects_.size(); }
  size_t BufferedCount() const { return buffer_.size(); }
  size_t BufferedBytes() const { return bufferBytes_; }
  // What the room holds, as maxRoomBytes counts it.
  size_t StateBytes() const;
  // The user who made the room (its first member).
  const Token& Creator() const { return creator_; }

  // Why this user may not join now, or Ok.
  room::ErrorCode CanJoin(const Token& token, std::string& why) const;
  // Adds an actor for the member; sends it the room's snapshot and tells the others.
  int32_t Join(const Member& member, double now);
  // Gives the user's actor (inactive, or held by an older connection) to this
  // connection; 0 when the user has no actor here.
  int32_t Rejoin(const Member& member, double now);
  // The connection of an actor went away: it becomes inactive (when the room keeps
  // absent players) or leaves for good. A stale generation is ignored, so the late close
  // of a replaced connection never evicts its successor.
  void Detach(int32_t actor, uint32_t generation, bool becomeInactive, double now);

  // An in-room request of an actor, one handler per request. Failures are answered to the
  // sender. The room may take what the request holds (a view's stream is relayed as it is).
  void Handle(int32_t sender, room::RoomRequest& request, double now);

  // Expires inactive actors. True when the room should be removed.
  bool Service(double now);
  // Something here has a time-to-live running: an inactive player, or no active one.
  bool Expires() const;

 private:
  // Large arrays are kept packed: a zero takes one byte on the wire and forty as a value.
  struct Buffered {
    room::RpcCall call;  // without its arguments
    Bytes args;          // packed
    size_t bytes = 0;    // as held
  };

  void SendFailure(int32_t actor, room::MessageId op, room::ErrorCode code, const std::string& why,
                   int32_t requestId = 0);
  void SendToActor(int32_t actor, const Bytes& bytes,
                   room::Channel channel = room::Channel::Reliable);
  void Broadcast(const Bytes& bytes, int32_t except = 0,
                 room::Channel channel = room::Channel::Reliable);
  // Lists the active actors' links again; after every change of who is active, or where.
  void ListAudience();
  // The joiner's snapshot, encoded with the stored arrays as they are packed.
  Bytes Snapshot(int32_t local) const;
  room::ActorInfo InfoOf(const Actor& actor) const;
  void LeaveForGood(int32_t actor);
  void ChooseMasterAfter(int32_t leaving);
  void SetMaster(int32_t actor);
  bool IsActive(int32_t actor) const;

  // Who acts for a view: its owner, or the master client for the room's own.
  int32_t ControllerOf(int32_t viewId) const;
  int32_t OwnerOf(int32_t viewId) const;
  const room::ObjectInfo* FindObject(int32_t viewId) const;
  room::ObjectInfo* FindObject(int32_t viewId);
  // The room knows the view: an object it holds, or a scene view it has not destroyed.
  bool ViewExists(int32_t viewId) const;
  // False (and the sender told UnknownView) when the view does not exist.
  bool RequireView(int32_t sender, room::MessageId op, int32_t viewId);
  void DropBuffered(int32_t viewId, const std::string& method);
  void RemoveObject(int32_t viewId);
  // False (and the sender told) when `more` bytes would take the room over its bound.
  bool Fits(int32_t sender, room::MessageId op, size_t more, int32_t requestId = 0);
  void Refuse(int32_t sender, room::MessageId op, const char* bound, const std::string& why,
              int32_t requestId = 0);
  // Drops the objects, the buffered calls and the scene-view records: a new level starts
  // afresh, and once the last player has left for good nobody can come back for them.
  void ReleaseState();

  void OnSetProperties(int32_t sender, const room::SetProperties& m);
  void OnRaiseEvent(int32_t sender, const room::RaiseEvent& m);
  void OnSendRpc(int32_t sender, const room::SendRpc& m, double now);
  void OnInstantiate(int32_t sender, const room::Instantiate& m);
  void OnDestroy(int32_t sender, const room::Destroy& m);
  void OnDestroyAll(int32_t sender);
  void OnRemoveBuffered(int32_t sender, const room::RemoveBufferedRpcs& m);
  void OnTransferOwnership(int32_t sender, const room::TransferOwnership& m);
  void OnRequestOwnership(int32_t sender, const room::RequestOwnership& m);
  void OnViewSync(int32_t sender, room::ViewSync& m);  // moves the stream on
  void OnSetMasterClient(int32_t sender, const room::SetMasterClient& m);
  void OnSetLevel(int32_t sender, const room::SetLevel& m);
  void OnSetRoomFlags(int32_t sender, const room::SetRoomFlags& m);
  void ChangeOwner(int32_t viewId, int32_t newOwner);

  std::string region_;
  std::string name_;
  room::RoomOptions options_;
  const ServerConfig& config_;
  RoomOutput& output_;

  std::map<int32_t, Actor> actors_;
  // The active actors and their links, by number: what every relayed message walks.
  std::vector<std::pair<int32_t, LinkId>> audience_;
  int32_t nextActor_ = 1;
  int32_t master_ = 0;
  double emptySince_ = -1;
  Token creator_;
  bool shared_ = false;                     // another user than the creator has been in the room
  std::vector<room::ObjectInfo> objects_;   // in creation order, without their data
  std::map<int32_t, Bytes> objectData_;     // packed instantiation data by view
  size_t objectBytes_ = 0;                  // as held
  size_t propertyBytes_ = 0;                // the room's own table, as held
  std::map<int32_t, int32_t> sceneOwners_;  // scene views given to an actor
  std::set<int32_t> destroyedSceneViews_;
  std::vector<Buffered> buffer_;  // a deque would take half a kilobyte in every room
  size_t bufferBytes_ = 0;
  std::string level_;
};

// The encoded size of a property table, as maxPropertyBytes counts it.
size_t EncodedSize(const room::Properties& props);
// What a property table holds in memory, as maxRoomBytes counts it; never less than its
// encoded size.
size_t HeldBytes(const room::Properties& props);

}  // namespace egress::roomserver
