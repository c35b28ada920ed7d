/*
 * Runs a room server and its clients in one process on virtual time, and turns what each client
 * hears into text that tests compare. A step moves the clock, gives the new time to the network,
 * then services the server and after it the clients, whose callbacks add lines to their recorders.
 * Time stands still between steps, so a request made by a test is answered only once it steps
 * again. The server takes its own copy of the configuration when it starts, and the first peer
 * added starts it if need be: settings must be changed before that.
 */
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/room/RoomClient.h"
#include "platform/room/SimNetwork.h"
#include "platform/roomserver/RoomServer.h"

namespace egress::roomserver::testing {

using namespace egress::room;

// Writes what a client hears as short lines, in arrival order.
class Recorder : public RoomClientListener {
 public:
  std::vector<std::string> lines;
  // Runs after the call's line is written, so the callback already finds it in lines; may be left
  // empty.
  std::function<void(const RpcCall&)> onRpc;

  void OnConnectedToMaster() override { Add("connected"); }
  void OnDisconnected(DisconnectCause c) override {
    Add(std::string("disconnected ") + DisconnectCauseName(c));
  }
  void OnJoinedLobby() override { Add("lobby"); }
  // Uses the same wording as OnInstantiate and OnRpc, so a test finds an object or call alike
  // whether it came before or after the join. It does not run onRpc.
  void OnRoomSnapshot(const RoomJoined& s) override {
    for (const auto& o : s.objects)
      Add("object " + std::to_string(o.viewId) + " " + o.templateName);
    for (const auto& c : s.bufferedCalls)
      Add("rpc " + std::to_string(c.viewId) + " " + c.method + Args(c.args));
  }
  void OnJoinedRoom() override { Add("joined"); }
  void OnCreateRoomFailed(ErrorCode c, const std::string&) override {
    Add(std::string("create failed ") + ErrorCodeName(c));
  }
  void OnJoinRoomFailed(ErrorCode c, const std::string&) override {
    Add(std::string("join failed ") + ErrorCodeName(c));
  }
  void OnJoinRandomFailed(ErrorCode c, const std::string&) override {
    Add(std::string("random failed ") + ErrorCodeName(c));
  }
  void OnLeftRoom() override { Add("left"); }
  void OnPlayerEntered(const Player& p) override {
    Add("entered " + std::to_string(p.actorNumber));
  }
  void OnPlayerLeft(const Player& p) override {
    Add("player left " + std::to_string(p.actorNumber) + (p.isInactive ? " inactive" : ""));
  }
  void OnMasterClientSwitched(const Player& p) override {
    Add("master " + std::to_string(p.actorNumber));
  }
  void OnRoomPropertiesChanged(const Properties& c) override { Add("room props" + Keys(c)); }
  void OnPlayerPropertiesChanged(const Player& p, const Properties& c) override {
    Add("player props " + std::to_string(p.actorNumber) + Keys(c));
  }
  void OnEvent(uint8_t code, const Value&, int32_t sender) override {
    Add("event " + std::to_string(code) + " from " + std::to_string(sender));
  }
  void OnRpc(const RpcCall& c) override {
    Add("rpc " + std::to_string(c.viewId) + " " + c.method + Args(c.args));
    if (onRpc) onRpc(c);
  }
  void OnInstantiate(const ObjectInfo& o) override {
    Add("object " + std::to_string(o.viewId) + " " + o.templateName);
  }
  void OnDestroy(int32_t v) override { Add("destroyed " + std::to_string(v)); }
  void OnOwnershipRequested(int32_t v, int32_t r) override {
    Add("ownership requested " + std::to_string(v) + " by " + std::to_string(r));
  }
  void OnOwnershipTransferred(int32_t v, int32_t n, int32_t) override {
    Add("owner " + std::to_string(v) + " " + std::to_string(n));
  }
  void OnOwnershipFailed(int32_t v, int32_t) override {
    Add("ownership failed " + std::to_string(v));
  }
  void OnViewSync(int32_t v, int32_t, const Value::Array& s) override {
    Add("sync " + std::to_string(v) + Args(s));
  }
  void OnLevelChanged(const std::string& l) override { Add("level " + l); }
  void OnOperationFailed(MessageId op, ErrorCode c, const std::string&) override {
    Add(std::string("failed ") + MessageName(op) + " " + ErrorCodeName(c));
  }

  // Matches a whole line anywhere in the history, which is not cleared here: an old line satisfies
  // it too. To test for new lines only, note lines.size() beforehand.
  bool Has(const std::string& line) const {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  // Lines that start with the prefix, in order.
  std::vector<std::string> With(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& l : lines) {
      // Position 0 limits the match to the line's start. The prefix is plain text, not a word:
      // "sync 10" also takes "sync 1001".
      if (l.rfind(prefix, 0) == 0) out.push_back(l);
    }
    return out;
  }

 private:
  void Add(std::string line) { lines.push_back(std::move(line)); }
  // Names only, without values: a change of Hiding by actor 2 reads "player props 2 Hiding".
  static std::string Keys(const Properties& p) {
    std::string out;
    for (const auto& [k, v] : p)
      out += " " + k;
    return out;
  }
  static std::string Args(const Value::Array& args) {
    std::string out;
    for (const auto& a : args)
      out += " " + Describe(a);
    return out;
  }
};

// The client is given raw pointers to transport and heard, so a Peer must stay where it was made.
struct Peer {
  std::string name;
  std::unique_ptr<ClientTransport> transport;
  RoomClient client;
  Recorder heard;
  // With a skew of 3, a step to time 2 services this client at 5.
  double skew = 0;  // this device's clock minus the server's
};

// One server and several clients on the simulated network, stepped by a virtual clock.
class Scenario : public ::testing::Test {
 protected:
  ServerConfig config;
  SimNetwork net{42};
  // Declared before server, which keeps a reference to it: members are destroyed in reverse order,
  // so the server goes first.
  std::unique_ptr<Transport> serverTransport = net.Listen("sim://eu");
  std::unique_ptr<RoomServer> server;
  std::vector<std::unique_ptr<Peer>> peers;
  double now = 0;

  void StartServer() {
    // Replaces a seed set by the test; a seed other than 0 keeps identities off the system's
    // random source.
    config.seed = 99;
    server = std::make_unique<RoomServer>(config, *serverTransport);
  }

  // A client; peers given the same host come from one address.
  Peer& AddPeer(const std::string& name, const std::string& host = "") {
    if (!server) StartServer();
    auto p = std::make_unique<Peer>();
    p->name = name;
    p->transport = net.CreateClient(name, host);
    p->client.SetTransport(p->transport.get());
    p->client.SetListener(&p->heard);
    p->client.SetNickName(name);
    p->client.SetAppSettings({"egress", "1", "eu", {{"eu", "sim://eu"}}});
    // The vector holds pointers, so references returned earlier stay valid as it grows.
    peers.push_back(std::move(p));
    return *peers.back();
  }

  // Connects and waits for the welcome.
  Peer& Connect(const std::string& name, const std::string& host = "") {
    Peer& p = AddPeer(name, host);
    EXPECT_TRUE(p.client.ConnectUsingSettings(now));
    // EXPECT, since ASSERT needs a function returning void: after a failure the caller still gets
    // the peer, unconnected.
    EXPECT_TRUE(RunUntil([&] { return p.client.IsConnected(); })) << name << " did not connect";
    return p;
  }

  void Step(double dt = 0.01) {
    now += dt;
    net.SetTime(now);
    server->Service(now);
    for (auto& p : peers)
      p->client.Service(now + p->skew);
  }

  void RunFor(double seconds) {
    double end = now + seconds;
    // Whole steps only, so the end may be passed by part of a step.
    while (now < end)
      Step();
  }

  bool RunUntil(const std::function<bool()>& done, double maxSeconds = 10) {
    double end = now + maxSeconds;
    // Tested before the first step, so a condition that already holds takes no time, and again
    // after the last step before giving up.
    while (!done()) {
      if (now >= end) return false;
      Step();
    }
    return true;
  }

  static RoomOptions Options(int maxPlayers = 4, Properties props = {},
                             std::vector<std::string> lobby = {}) {
    RoomOptions o;
    o.maxPlayers = maxPlayers;
    // Two virtual minutes, so a player whose link drops stays in the room as inactive through a
    // short test.
    o.playerTtlMs = 120000;
    o.customProperties = std::move(props);
    o.lobbyProperties = std::move(lobby);
    return o;
  }

  // Connects and creates (first) or joins the named room.
  Peer& Enter(const std::string& name, const std::string& roomName,
              const RoomOptions& options = Options()) {
    Peer& p = Connect(name);
    EXPECT_TRUE(p.client.JoinOrCreateRoom(roomName, options));
    EXPECT_TRUE(RunUntil([&] { return p.client.InRoom(); })) << name << " did not join";
    return p;
  }
};

}  // namespace egress::roomserver::testing
