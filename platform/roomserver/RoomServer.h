#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/room/LinkTable.h"
#include "platform/room/Transport.h"
#include "platform/roomserver/Lobby.h"
#include "platform/roomserver/Placement.h"
#include "platform/roomserver/ServerConfig.h"

namespace egress::roomserver {

struct ServerStats {
  uint64_t messagesIn = 0;
  uint64_t messagesOut = 0;
  uint64_t bytesIn = 0;
  uint64_t bytesOut = 0;
  uint64_t refused = 0;  // connections closed for a protocol, limit or authentication fault
  size_t connections = 0;
  size_t rooms = 0;
  size_t players = 0;     // active actors in rooms
  size_t identities = 0;  // users the server remembers
  // Requests, links and handshakes refused at a bound, by the setting's name; "sendFailed"
  // counts messages the transport would not take (their link is closed).
  std::map<std::string, uint64_t> bounds;
};

// The room server: connections, identities, regions, lobby, rooms. It runs on one
// thread, reads its transport when Service is called and never blocks; the caller
// passes the time in (monotonic seconds), so tests run it on a virtual clock.
// Nothing a peer sends can make it throw: malformed input closes that peer with a cause.
class RoomServer : public RoomOutput {
 public:
  using Clock = std::function<double()>;

  RoomServer(ServerConfig config, room::Transport& transport);
  ~RoomServer() override;

  // One tick: handles what has arrived, within the tick's bounds, reading the clock once
  // per batch of messages; runs the expiry walks that are due; flushes.
  void Service(const Clock& clock);
  // A tick at one moment.
  void Service(double now);
  // One transport event, handled at once; Service feeds each polled event through here.
  void OnEvent(const room::TransportEvent& event, double now);
  // Input has been waiting for the server (every tick used its budget) for over 0.1 s.
  bool Behind() const { return behind_; }
  // Disconnects every peer (cause: server logic), for a clean shutdown.
  void Shutdown(const std::string& why);

  ServerStats Stats() const;
  // Rooms, players and traffic as one JSON object.
  std::string StatusJson() const;
  Lobby& Rooms() { return lobby_; }
  const Lobby& Rooms() const { return lobby_; }
  // Matchmaking asks the placer first (not owned; nullptr: every room is served here).
  void SetPlacer(RoomPlacer* placer) { placer_ = placer; }

  // RoomOutput
  void SendTo(room::LinkId link, room::Channel channel, const room::Bytes& bytes) override;
  void Replaced(room::LinkId link) override;
  void BoundHit(const char* bound, const std::string& what) override;
  void ActorGone(const Token& token) override;
  void Relisted(const Room& room) override { lobby_.Relist(room); }

 private:
  struct Bucket {
    double tokens = 0;
    double last = 0;
    // False when taking `amount` would overdraw the bucket (rate per second, one second burst).
    bool Take(double amount, double rate, double now);
  };
  struct Connection {
    room::LinkId link = 0;
    std::string address;  // the source host, empty when the transport cannot tell
    double connectedAt = 0;
    double lastHeard = 0;
    double timeoutMs = 0;
    bool welcomed = false;
    Token token;
    std::string userId;
    std::string nickName;
    std::string region;
    uint32_t generation = 0;
    bool inLobby = false;
    std::string roomName;
    int32_t actor = 0;
    // The room last found by roomName, while the lobby has removed none since.
    Room* room = nullptr;
    uint64_t roomRemovals = 0;
    Bucket messages;
    Bucket bytes;
    uint64_t tick = 0;          // the tick its share below counts
    uint32_t tickMessages = 0;  // handled in that tick
    uint32_t waiting = 0;       // its events put off to a later tick
  };
  struct User {
    std::string userId;
    std::string address;  // where the identity was made
    uint32_t generation = 0;
    double lastSeen = 0;
    int connections = 0;  // welcomed connections now
    int actors = 0;       // actors in rooms, active or inactive
    bool InUse() const { return connections > 0 || actors > 0; }
  };
  // A source cut for a fault, and how long it waits before it may connect again.
  struct Cut {
    int count = 0;
    double last = 0;
    double until = 0;
  };
  // Bound hits of one setting and the log lines written for them in the current second.
  struct BoundLog {
    uint64_t hits = 0;
    double second = -1;
    int lines = 0;
    uint64_t quiet = 0;  // hits not written in the current second
  };

  // An event polled in a tick (or put off by an earlier one): handled, or put off when its
  // peer has used its share. False when it was put off (it counts nothing against the
  // tick's budget).
  bool Take(room::TransportEvent& event, double now, bool putOff);
  // False (and the peer dropped) when the message breaks its size or rate bound.
  bool Arrive(Connection& c, const room::TransportEvent& event, double now);
  void OnReceived(Connection& c, const room::TransportEvent& event, double now);
  // One handler per message of the server's own, or it does not compile; the room's
  // requests go to the sender's room.
  void Handle(Connection& c, room::ToServer& message, double now);
  void ToRoom(Connection& c, room::RoomRequest& request, double now);
  // True when the placer sent the request elsewhere or refused it.
  // A request it places here may come back rewritten (the room's name chosen).
  bool PlacedElsewhere(Connection& c, room::ToServer& message, double now);
  void OnHello(Connection& c, const room::Hello& m, double now);
  void OnKeepAlive(Connection& c, const room::KeepAlive& m);
  void OnJoinLobby(Connection& c);
  void OnJoinOrCreate(Connection& c, const room::JoinOrCreateRoom& m, double now);
  void OnCreate(Connection& c, const std::string& name, room::RoomOptions options, double now,
                room::MessageId op);
  void OnJoin(Connection& c, const std::string& name, double now, room::MessageId op);
  void OnJoinRandom(Connection& c, const room::JoinRandomRoom& m, double now);
  void OnRejoin(Connection& c, const room::RejoinRoom& m, double now);
  void OnLeave(Connection& c, bool becomeInactive, double now);
  void EnterRoom(Connection& c, Room& r, double now);
  Room* RoomOf(Connection& c);
  void Fail(Connection& c, room::MessageId op, room::ErrorCode code, const std::string& why,
            int32_t requestId = 0);
  // A peer's fault: remembers the cut of its source, then disconnects it.
  void Drop(room::LinkId link, room::DisconnectCause cause, const std::string& why, double now);
  // Tells the peer why, closes the link and settles its actor.
  void Disconnect(room::LinkId link, room::DisconnectCause cause, const std::string& why,
                  double now);
  void Forget(Connection& c, bool becomeInactive, double now);
  // The connection leaves the map: its user is one connection lighter.
  void Erase(std::map<room::LinkId, Connection>::iterator it, double now);
  // False (and the link closed) when the source waits after a cut.
  bool AdmitSource(Connection& c, double now);
  void RememberCut(const std::string& address, double now);
  // A new identity for a Hello without a token; empty when its address holds its maximum.
  Token NewIdentity(Connection& c, double now);
  std::map<Token, User>::iterator ForgetIdentity(std::map<Token, User>::iterator it);
  // Closes the oldest connections of the user until another one fits.
  void MakeRoomForConnection(const Token& token, double now);
  // Closes the links whose messages the transport refused.
  void DropFailedSends(double now);
  // Time-outs of links, silence counted up to the last time the server had read all its
  // input: a server behind its input never blames a peer for what it has not read yet.
  void ExpireLinks();
  // Inactive players' and empty rooms' time-to-lives, over the rooms that have either.
  void ExpireRooms(double now);
  void RemoveRoom(Room& r);
  // Once a second: forgets unused identities and old cuts, reports the transport's refusals.
  void Sweep(double now);
  void Send(Connection& c, const room::Bytes& bytes,
            room::Channel channel = room::Channel::Reliable);
  std::string RandomHex(int digits);
  void Log(const std::string& line) const;
  // Counts a bound hit and logs it.
  void Bound(const std::string& bound, const std::string& what);
  // Five lines a second per bound at most; the rest are summed up in a later line.
  void LogBound(const std::string& bound, const std::string& what, uint64_t count);

  ServerConfig config_;
  room::Transport& transport_;
  Lobby lobby_;
  RoomPlacer* placer_ = nullptr;
  std::map<room::LinkId, Connection> connections_;
  room::LinkTable<Connection*> byLink_;  // connections_ by link, looked up per message
  std::map<Token, User> users_;          // by secret token
  std::map<std::string, std::vector<Token>> identitiesOf_;    // tokens by address, oldest first
  std::map<Token, int> roomsOf_;                              // rooms by creator's token
  std::map<std::string, Cut> cuts_;                           // by address
  std::vector<std::pair<room::LinkId, size_t>> failedSends_;  // link, message bytes
  std::map<std::string, BoundLog> bounds_;
  room::TransportRefusals refusals_;  // as last reported
  std::mt19937_64 rng_;
  ServerStats stats_;
  size_t welcomed_ = 0;
  std::set<Room*> expiring_;                    // rooms with inactive players or none active
  std::vector<room::TransportEvent> deferred_;  // in arrival order
  uint64_t tick_ = 0;
  bool behind_ = false;
  double caughtUp_ = 0;  // when the transport last had nothing more to give
  double now_ = 0;
  double nextSweep_ = 0;
  double nextExpiry_ = 0;
};

}  // namespace egress::roomserver
