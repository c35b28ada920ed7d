// egress-server as a real process on a free loopback port, with clients over UDP.
#include <arpa/inet.h>
#include <enet/enet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <thread>

#include "apps/egress-server/ServerOptions.h"
#include "apps/egress-server/tests/ServerProcess.h"
#include "apps/egress-server/tests/UdpPeers.h"
#include "platform/engine/tests/TestSupport.h"
#include "platform/remoteconfig/HttpFetch.h"
#include "platform/room/EnetTransport.h"
#include "platform/roomserver/tests/Scenario.h"

extern char** environ;

namespace egress::server::testing {

using namespace egress::room;
using namespace egress::roomserver::testing;
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class Integration : public ::testing::Test, protected UdpPeers {
 protected:
  egress::testing::TempDir dir;
  std::unique_ptr<ServerProcess> server;
  int32_t marks = 0;

  // A file of the test's own folder.
  std::string File(const std::string& name) const { return (dir.path() / name).string(); }

  void Start(std::vector<std::string> extra = {}, std::string output = "") {
    server = StartListening(std::move(extra), std::move(output));
    ASSERT_TRUE(server) << "egress-server did not start";
  }

  UdpPeer& Add(const std::string& nick) { return UdpPeers::Add(nick, server->Address()); }

  UdpPeer& Join(const std::string& nick, const std::string& room, int32_t ttlMs = 120000) {
    UdpPeer& p = Add(nick);
    // The server may still be starting: retry the connection a few times.
    for (int attempt = 0; attempt < 20 && !p.client.IsConnected(); ++attempt) {
      p.client.ConnectUsingSettings(Seconds());
      PumpUntil(
          [&] { return p.client.IsConnected() || p.client.State() == ClientState::Disconnected; },
          2);
      if (!p.client.IsConnected()) usleep(100000);
    }
    EXPECT_TRUE(p.client.IsConnected()) << nick;
    RoomOptions o;
    o.maxPlayers = 4;
    o.playerTtlMs = ttlMs;
    p.client.JoinOrCreateRoom(room, o);
    EXPECT_TRUE(PumpUntil([&] { return p.client.InRoom(); })) << nick;
    return p;
  }

  // Waits until the server has handled all that the client sent so far: its own call to
  // everybody through the server comes back after the answers to what it sent before.
  bool RoundTrip(UdpPeer& p) {
    const std::string mark = "rpc 5 RPC_Mark int " + std::to_string(++marks);
    p.client.SendRpc(5, "RPC_Mark", RpcTarget::ToAllViaServer, {Value(marks)});
    return PumpUntil([&] { return p.heard.Has(mark); }, 60);
  }
};

// Eight clients in two rooms exchange calls and properties; nothing crosses rooms.
TEST_F(Integration, EightClientsInTwoRooms) {
  Start();
  for (int i = 0; i < 8; ++i)
    Join("p" + std::to_string(i), i < 4 ? "A" : "B");
  for (int i = 0; i < 8; ++i) {
    RoomClient& c = peers[i]->client;
    c.SendRpc(5, "RPC_SendNotification", RpcTarget::ToOthers, {Value(int32_t(i))});
    c.SetPlayerProperties({{"Skin", Value(int32_t(i))}});
  }
  peers[0]->client.SetRoomProperties({{"st", Value(42.5)}});
  ASSERT_TRUE(PumpUntil([&] {
    for (auto& p : peers) {
      if (p->heard.With("rpc 5").size() < 3 || p->heard.With("player props").size() < 4)
        return false;
    }
    return true;
  }));
  PumpFor(0.3);
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    auto& p = *peers[i];
    EXPECT_EQ(p.heard.With("rpc 5").size(), 3u);
    for (int j = 0; j < 8; ++j) {
      bool mate = (i < 4) == (j < 4) && i != j;
      EXPECT_EQ(p.heard.Has("rpc 5 RPC_SendNotification int " + std::to_string(j)), mate) << j;
    }
    const RoomInfo* room = p.client.CurrentRoom();
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->PlayerCount(), 4);
    for (const auto& [n, player] : room->players) {
      EXPECT_EQ(GetInt(player.properties, "Skin"), (i < 4 ? 0 : 4) + n - 1);
    }
    EXPECT_EQ(GetDouble(room->CustomProperties(), "st"), i < 4 ? 42.5 : 0.0);
  }
}

// A client killed with SIGKILL is seen as inactive, then gone after its time-to-live.
TEST_F(Integration, KilledClientGoesInactiveThenLeaves) {
  Start({"--peer-timeout-ms", "1000"});
  UdpPeer& a = Join("a", "K", 3000);
  pid_t child = fork();
  if (child == 0) {
    // The victim: its own process, its own socket.
    LeaveParentsPeers();
    UdpPeer& v = Join("victim", "K", 3000);
    double end = Seconds() + 30;
    while (Seconds() < end) {
      v.transport->Wait(5);
      v.client.Service(Seconds());
    }
    _exit(0);
  }
  ASSERT_GT(child, 0);
  ASSERT_TRUE(PumpUntil([&] { return a.heard.Has("entered 2"); }));
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  double killedAt = Seconds();
  ASSERT_TRUE(PumpUntil([&] { return a.heard.Has("player left 2 inactive"); }, 60));
  const Player* ghost = a.client.CurrentRoom()->Find(2);
  ASSERT_NE(ghost, nullptr);
  EXPECT_TRUE(ghost->isInactive);
  ASSERT_TRUE(PumpUntil([&] { return a.heard.Has("player left 2"); }, 60));
  EXPECT_GE(Seconds() - killedAt, 3.0);
  EXPECT_EQ(a.client.CurrentRoom()->Find(2), nullptr);
  EXPECT_TRUE(a.client.IsMasterClient());
}

// A client that asked for a keep-alive of 120 s (as the game does in the background) and
// froze is waited for: it keeps its place past the transport's own time-out of a few
// seconds and plays on when it wakes.
TEST_F(Integration, FrozenClientWithAKeepAliveKeepsItsPlace) {
  Start({"--peer-timeout-ms", "1000"});
  UdpPeer& a = Join("a", "F");
  pid_t child = fork();
  if (child == 0) {
    LeaveParentsPeers();
    UdpPeer& v = Join("victim", "F");
    v.client.SetKeepAliveInBackground(120000);
    v.client.SetInBackground(true);
    int32_t ticks = 0;
    for (double end = Seconds() + 60, next = 0; Seconds() < end;) {
      if (Seconds() >= next) {
        next = Seconds() + 0.2;
        v.client.SendRpc(5, "tick", RpcTarget::ToOthers, {Value(++ticks)});
      }
      v.transport->Wait(5);
      v.client.Service(Seconds());
    }
    _exit(0);
  }
  ASSERT_GT(child, 0);
  ASSERT_TRUE(PumpUntil([&] { return a.heard.With("rpc 5 tick").size() >= 3; }));
  kill(child, SIGSTOP);
  PumpFor(12);
  size_t heardBefore = a.heard.With("rpc 5 tick").size();
  EXPECT_FALSE(a.heard.Has("player left 2 inactive"));
  kill(child, SIGCONT);
  bool woke = PumpUntil([&] { return a.heard.With("rpc 5 tick").size() > heardBefore + 2; }, 60);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_TRUE(woke);
  EXPECT_FALSE(a.heard.Has("player left 2 inactive"));
  EXPECT_FALSE(a.heard.Has("player left 2"));
}

// Random and truncated packets, raw and inside valid UDP sessions, do not crash the
// server, and the clients in a room keep playing.
TEST_F(Integration, GarbageDoesNotStopTheServer) {
  Start();
  UdpPeer& a = Join("a", "G");
  UdpPeer& b = Join("b", "G");
  std::mt19937 rng(5);

  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(server->Port());
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  for (int i = 0; i < 500; ++i) {
    std::vector<uint8_t> junk(rng() % 200);
    for (auto& byte : junk)
      byte = uint8_t(rng());
    sendto(fd, junk.data(), junk.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  }
  close(fd);

  Bytes valid = Encode(SendRpc{5, "RPC_OpenDoor", RpcTarget::ToAll, 0, {Value(1)}});
  for (int i = 0; i < 20; ++i) {
    std::string error;
    auto raw = EnetTransport::Client(1, error);
    ASSERT_TRUE(raw) << error;
    LinkId link = raw->Connect(server->Address());
    bool connected = false;
    for (double end = Seconds() + 60; !connected && Seconds() < end;) {
      raw->Wait(5);
      while (auto e = raw->Poll())
        connected |= e->kind == TransportEvent::Kind::Connected;
    }
    ASSERT_TRUE(connected);
    if (i % 2 == 0)
      raw->Send(link, Channel::Reliable, Encode(Hello{ProtocolVersion, "", "", "eu", "x", ""}));
    Bytes junk = i < 10 ? Bytes(valid.begin(), valid.begin() + (rng() % valid.size()))
                        : Bytes(rng() % 300, uint8_t(rng()));
    raw->Send(link, i % 3 == 0 ? Channel::Sequenced : Channel::Reliable, junk);
    raw->Flush();
    for (int k = 0; k < 5; ++k)
      raw->Wait(2);
    PumpOnce();
  }
  ASSERT_FALSE(server->Exited());
  a.client.SendRpc(5, "still", RpcTarget::ToOthers, {});
  b.client.SetPlayerProperties({{"Hiding", Value(true)}});
  ASSERT_TRUE(PumpUntil(
      [&] { return b.heard.Has("rpc 5 still") && a.heard.Has("player props 2 Hiding"); }));
  EXPECT_TRUE(a.client.IsConnected());
  EXPECT_TRUE(b.client.IsConnected());
}

// Status lines report rooms, players and traffic; SIGTERM shuts down cleanly and the
// clients hear the server's cause.
TEST_F(Integration, StatusAndCleanShutdown) {
  std::string output = File("status.txt");
  Start({"--status-interval", "0.2", "--log-events"}, output);
  UdpPeer& a = Join("a", "S");
  Join("b", "S");
  // The next status line after the second join counts both.
  std::string text;
  EXPECT_TRUE(PumpUntil(
      [&] {
        text = ReadFile(output);
        return text.find("\"players\":2") != std::string::npos;
      },
      60))
      << text;
  EXPECT_NE(text.find("\"name\":\"S\""), std::string::npos) << text;
  EXPECT_NE(text.find("joined S as actor 2"), std::string::npos) << text;
  server->RequestStop();
  ASSERT_TRUE(PumpUntil([&] { return !a.client.IsConnected(); }, 60));
  EXPECT_EQ(a.client.LastCause(), DisconnectCause::ServerLogic);
  ASSERT_TRUE(PumpUntil([&] { return server->Exited(); }, 60));
  EXPECT_EQ(server->ExitCode(), 0);
  EXPECT_NE(ReadFile(output).find("egress-server stopped"), std::string::npos);
}

TEST(EgressServerCommandLine, RefusesBadFlagsAndConfig) {
  egress::testing::TempDir dir;
  std::string config = dir.Write("bad.json", R"({"port": "five"})").string();
  struct Case {
    std::vector<std::string> args;
    int exitCode;
  };
  std::string bound = dir.Write("bad-bound.json", R"({"maxIdentitiesPerAddress": 0})").string();
  std::vector<Case> cases = {
      {{"--max-users", "0"}, 2}, {{"--config", config}, 2},
      {{"--config", bound}, 2},  {{"--max-room-bytes", "2000000"}, 2},  // no snapshot would fit
      {{"--unknown"}, 2},        {{"--bind", "localhost-ish"}, 1}};  // a usable flag; cannot bind
  for (const auto& c : cases) {
    ServerProcess p(c.args);
    EXPECT_TRUE(p.WaitForExit()) << c.args[0];
    EXPECT_EQ(p.ExitCode(), c.exitCode) << c.args[0];
  }
}

// Every bound comes from the config file's key of its name, and a flag overrides it.
TEST(EgressServerCommandLine, BoundsFromConfigAndFlags) {
  egress::testing::TempDir dir;
  std::string path = dir.Write("bounds.json", R"({"maxRoomBytes": 200000, "maxRoomsPerUser": 2,
    "maxIdentitiesPerAddress": 9, "handshakeTimeoutMs": 1500, "cutBackoffMs": 700})")
                         .string();
  std::vector<std::string> args = {"egress-server",
                                   "--config",
                                   path,
                                   "--max-rooms-per-user",
                                   "3",
                                   "--max-pending-per-address",
                                   "2"};
  std::vector<char*> argv;
  for (auto& a : args)
    argv.push_back(a.data());
  ServerOptions options;
  std::string message;
  bool exitNow = false;
  ASSERT_TRUE(ParseServerOptions(int(argv.size()), argv.data(), options, message, exitNow))
      << message;
  const ServerConfig& c = options.config;
  EXPECT_EQ(c.maxRoomBytes, 200000u);
  EXPECT_EQ(c.maxRoomsPerUser, 3);
  EXPECT_EQ(c.maxIdentitiesPerAddress, 9);
  EXPECT_EQ(c.handshakeTimeoutMs, 1500u);
  EXPECT_EQ(c.cutBackoffMs, 700);
  EXPECT_EQ(c.maxPendingPerAddress, 2u);
  EXPECT_EQ(c.maxConnectionsPerUser, ServerConfig{}.maxConnectionsPerUser);
}

}  // namespace
}  // namespace egress::server::testing

namespace egress::server::testing {
namespace {

// With a configuration file the server also serves it at GET /config.
TEST_F(Integration, ServesTheRemoteConfigurationDocument) {
  std::string document = dir.Write("config.json", R"({"values": {"MaxPlayers": 6}})").string();
  Start({"--config-file", document, "--config-port", "0"});
  // Written before the server listens.
  std::string text = server->Output();
  auto at = text.find("remote configuration at ");
  ASSERT_NE(at, std::string::npos) << text;
  std::string address = text.substr(at + 24, text.find('\n', at) - at - 24);
  std::string error;
  auto parsed = remoteconfig::ParseConfigAddress(address, error);
  ASSERT_TRUE(parsed) << error;
  remoteconfig::FetchRequest request;
  request.address = *parsed;
  std::atomic<bool> stopping{false};
  remoteconfig::FetchReply reply = remoteconfig::FetchDocument(request, stopping);
  EXPECT_EQ(reply.httpStatus, 200) << reply.error;
  EXPECT_EQ(reply.body, R"({"values": {"MaxPlayers": 6}})");
}

}  // namespace
}  // namespace egress::server::testing

namespace egress::server::testing {
namespace {

// The first datagram of a handshake, as a client's library sends it.
std::vector<uint8_t> ConnectDatagram(uint32_t connectId) {
  struct __attribute__((packed)) {
    ENetProtocolHeader header;
    ENetProtocolConnect connect;
  } d{};
  d.header.peerID =
      htons(int(ENET_PROTOCOL_MAXIMUM_PEER_ID) | int(ENET_PROTOCOL_HEADER_FLAG_SENT_TIME));
  d.header.sentTime = htons(1);
  d.connect.header.command =
      uint8_t(int(ENET_PROTOCOL_COMMAND_CONNECT) | int(ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE));
  d.connect.header.channelID = 0xFF;
  d.connect.header.reliableSequenceNumber = htons(1);
  d.connect.outgoingPeerID = htons(uint16_t(connectId & 0xFFF));
  d.connect.incomingSessionID = d.connect.outgoingSessionID = 0xFF;
  d.connect.mtu = htonl(1400);
  d.connect.windowSize = htonl(32768);
  d.connect.channelCount = htonl(2);
  d.connect.packetThrottleInterval = htonl(5000);
  d.connect.packetThrottleAcceleration = htonl(2);
  d.connect.packetThrottleDeceleration = htonl(2);
  d.connect.connectID = connectId;
  const auto* bytes = reinterpret_cast<const uint8_t*>(&d);
  return {bytes, bytes + sizeof d};
}

// Handshakes a source opens and never completes, from an address of its own.
class HandshakeFlood {
 public:
  HandshakeFlood(const char* from, uint16_t port) : fd_(socket(AF_INET, SOCK_DGRAM, 0)) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    EXPECT_EQ(inet_pton(AF_INET, from, &a.sin_addr), 1) << from;
    // From any other address the flood would count against another source's bound.
    EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0)
        << "bind " << from << ": " << std::strerror(errno);
    to_.sin_family = AF_INET;
    to_.sin_port = htons(port);
    to_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  }
  ~HandshakeFlood() { close(fd_); }
  void Send(int datagrams) {
    for (int i = 0; i < datagrams; ++i) {
      auto d = ConnectDatagram(++connectId_);
      sendto(fd_, d.data(), d.size(), 0, reinterpret_cast<const sockaddr*>(&to_), sizeof to_);
    }
  }

 private:
  int fd_;
  sockaddr_in to_{};
  uint32_t connectId_ = 0;
};

// A room filled up to its bounds with properties and buffered calls stays joinable over
// UDP: what passes the bound is refused with a cause, and the joiner gets the room.
TEST_F(Integration, AFullRoomStaysJoinable) {
  Start({"--max-bytes-per-second", "100000000"});
  UdpPeer& a = Join("a", "F");
  a.client.SetRoomProperties({{"big", Value(std::string(30000, 'x'))}});
  Value::Array zeros(7, Value(Value::Array(8192, Value(int32_t(0)))));
  size_t calls = 0;
  for (; calls < 24 && !a.heard.Has("failed SendRpc LimitExceeded"); ++calls) {
    a.client.SendRpc(5, "RPC_Fill", RpcTarget::ToOthersBuffered, zeros);
    ASSERT_TRUE(RoundTrip(a)) << calls;  // taken or refused, before the next
  }
  size_t refused = a.heard.With("failed SendRpc LimitExceeded").size();
  ASSERT_GT(refused, 0u);
  UdpPeer& b = Join("b", "F");
  EXPECT_TRUE(b.client.InRoom());
  EXPECT_EQ(b.heard.With("rpc 5 RPC_Fill").size(), calls - refused);
  EXPECT_TRUE(a.client.IsConnected());
}

// 5,000 first datagrams from one address, and more while a new player connects: the
// player gets in at once, the flood's handshakes time out, and the operator sees the
// bounds hit in the event log and the status line.
TEST_F(Integration, HandshakeFloodLeavesRoomForNewPlayers) {
  std::string output = File("flood.txt");
  Start({"--log-events"}, output);
  HandshakeFlood flood("127.0.0.2", server->Port());
  for (int i = 0; i < 50; ++i) {  // paced, so that the server's socket buffer takes them all
    flood.Send(100);
    usleep(1000);
  }
  UdpPeer& p = Add("newcomer");
  ASSERT_TRUE(p.client.ConnectUsingSettings(Seconds()));
  EXPECT_TRUE(PumpUntil(
      [&] {
        flood.Send(20);
        return p.client.IsConnected();
      },
      60));
  // The flood's half-open handshakes time out (after 2 s); the server's next sweep logs it.
  std::string text;
  EXPECT_TRUE(PumpUntil(
      [&] {
        text = ReadFile(output);
        return text.find("bound handshakeTimeoutMs: ") != std::string::npos;
      },
      60))
      << text;
  kill(server->Pid(), SIGUSR1);
  // The status line comes when the server next looks at its signals.
  EXPECT_TRUE(PumpUntil(
      [&] {
        text = ReadFile(output);
        return text.find("\"handshakeTimeoutMs\":", text.rfind("status ") + 1) != std::string::npos;
      },
      60))
      << text;
  EXPECT_NE(text.find("bound maxPendingPerAddress: "), std::string::npos) << text;
  EXPECT_NE(text.find("the latest from 127.0.0.2"), std::string::npos);
  auto status = text.rfind("status ");
  ASSERT_NE(status, std::string::npos);
  EXPECT_NE(text.find("\"maxPendingPerAddress\":", status), std::string::npos);
  EXPECT_NE(text.find("\"handshakeTimeoutMs\":", status), std::string::npos);
  EXPECT_TRUE(p.client.IsConnected());
}

// A client process with several links that quits ends them all at once: the server hears
// each one go, and blames none of them for the messages it could no longer send them.
TEST_F(Integration, LinksThatEndTogetherAreNotBlamed) {
  std::string output = File("together.txt");
  Start({"--threads", "1", "--log-events", "--status-interval", "0.2"}, output);
  for (int i = 0; i < 4; ++i)
    Join("p" + std::to_string(i), "Q");
  ASSERT_TRUE(PumpUntil([&] { return peers[0]->heard.Has("entered 4"); }));
  peers.clear();  // each transport ends its link at once as it goes
  auto count = [](const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
      ++n;
    return n;
  };
  std::string text;
  ASSERT_TRUE(PumpUntil(
      [&] {
        text = ReadFile(output);
        return count(text, "went away from Q") == 4 &&
               text.find("room Q removed") != std::string::npos;
      },
      5))
      << text;
  EXPECT_EQ(text.find("LimitExceeded"), std::string::npos) << text;
  EXPECT_EQ(text.find("sendFailed"), std::string::npos) << text;
}

// Rooms over threads: each thread has its own port, and matchmaking on any thread sees
// every thread's rooms. Twelve players fill three rooms, each made on the least loaded
// thread; a join by name reaches the thread that holds the room; the status line counts
// every thread.
TEST_F(Integration, ThreadsShareOneLobby) {
  std::string output = File("threads.txt");
  Start({"--threads", "3"}, output);
  auto connect = [&](const std::string& nick) -> UdpPeer& {
    return Connect(nick, server->Address());
  };
  RoomOptions scene = SceneRoom(4);
  std::map<std::string, std::vector<UdpPeer*>> byRoom;
  for (int i = 0; i < 12; ++i) {
    UdpPeer& p = connect("p" + std::to_string(i));
    ASSERT_TRUE(Matchmake(p, 4));
    byRoom[p.client.CurrentRoom()->name].push_back(&p);
  }
  ASSERT_EQ(byRoom.size(), 3u);
  std::set<std::string> threads;  // a thread is known by its port
  for (const auto& [room, members] : byRoom) {
    ASSERT_EQ(members.size(), 4u) << room;
    for (UdpPeer* p : members)
      EXPECT_EQ(p->client.ServerAddress(), members[0]->client.ServerAddress()) << room;
    threads.insert(members[0]->client.ServerAddress());
  }
  EXPECT_EQ(threads.size(), 3u) << "each new room went to the least loaded thread";

  // A private room by name: made on one thread, joined from the first one's port.
  UdpPeer& host = connect("host");
  RoomOptions hidden = scene;
  hidden.isVisible = false;
  ASSERT_TRUE(host.client.JoinOrCreateRoom("vault", hidden));
  ASSERT_TRUE(PumpUntil([&] { return host.client.InRoom(); }));
  UdpPeer& guest = connect("guest");
  ASSERT_TRUE(guest.client.JoinRoom("vault"));
  ASSERT_TRUE(PumpUntil([&] { return guest.client.InRoom(); }));
  EXPECT_EQ(guest.client.ServerAddress(), host.client.ServerAddress());
  ASSERT_TRUE(PumpUntil([&] { return host.heard.Has("entered 2"); }));
  // A second room of that name cannot be made on another thread.
  UdpPeer& rival = connect("rival");
  ASSERT_TRUE(rival.client.CreateRoom("vault", hidden));
  ASSERT_TRUE(PumpUntil([&] { return rival.heard.Has("create failed RoomExists"); }));
  // Nor straight at another thread's port, past the lobby; nor a room the lobby never placed.
  std::string elsewhere;
  for (const std::string& thread : threads) {
    if (thread != host.client.ServerAddress() && thread != server->Address()) elsewhere = thread;
  }
  ASSERT_FALSE(elsewhere.empty());
  UdpPeer& straight = Connect("straight", elsewhere);
  ASSERT_TRUE(straight.client.CreateRoom("vault", hidden));
  ASSERT_TRUE(PumpUntil([&] { return straight.heard.Has("create failed RoomExists"); }));
  ASSERT_TRUE(straight.client.CreateRoom("own", hidden));
  ASSERT_TRUE(PumpUntil([&] { return straight.heard.Has("create failed NotAllowed"); }));
  EXPECT_EQ(straight.client.ServerAddress(), elsewhere);

  kill(server->Pid(), SIGUSR1);
  std::string status;
  ASSERT_TRUE(PumpUntil([&] {
    std::string text = ReadFile(output);
    auto at = text.rfind("status ");
    if (at == std::string::npos) return false;
    status = text.substr(at + 7, text.find('\n', at) - at - 7);
    return true;
  }));
  nlohmann::json counts = nlohmann::json::parse(status, nullptr, false);
  ASSERT_TRUE(counts.is_object()) << status;
  EXPECT_EQ(counts["threads"], 3);
  EXPECT_EQ(counts["rooms"], 4);
  EXPECT_EQ(counts["players"], 14);
  EXPECT_EQ(counts["roomList"].size(), 4u);
}

}  // namespace
}  // namespace egress::server::testing
