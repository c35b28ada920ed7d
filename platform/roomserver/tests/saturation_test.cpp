// A server given more than it can handle: it falls behind, refuses what is new, and keeps
// every healthy peer through the load and after it.
#include "platform/roomserver/tests/Scenario.h"

namespace egress::roomserver::testing {
namespace {

// The server's transport with a load of its own: links that join rooms of four and send
// calls at a fixed rate, and a cost in (virtual) time for every event the server takes.
// Its queue holds what a socket buffer would; the newest load past it is dropped.
class LoadedTransport : public Transport {
 public:
  struct Load {
    int links = 16;
    double callsPerSecond = 150;  // per link, under its rate bound
    double from = 0, until = 0;   // when the links call
    double costPerEvent = 0;      // seconds of the clock each event takes
    size_t queue = 500;           // events waiting at most
  };

  LoadedTransport(std::unique_ptr<Transport> inner, double& clock, Load load)
      : inner_(std::move(inner)), clock_(clock), load_(load) {
    for (int i = 0; i < load_.links; ++i) {
      LinkId link = First + LinkId(i);
      RoomOptions o;
      o.maxPlayers = 4;
      queued_.push_back({TransportEvent::Kind::Connected, link, Channel::Reliable, {}});
      queued_.push_back({TransportEvent::Kind::Received, link, Channel::Reliable,
                         Encode(Hello{ProtocolVersion, "egress", "1", "eu", "load", ""})});
      queued_.push_back({TransportEvent::Kind::Received, link, Channel::Reliable,
                         Encode(JoinOrCreateRoom{"load" + std::to_string(i / 4), o})});
      nextCall_.push_back(load_.from);
    }
  }

  bool Send(LinkId link, Channel channel, std::span<const uint8_t> data) override {
    return link >= First || inner_->Send(link, channel, data);
  }
  void Close(LinkId link) override {
    if (link < First) inner_->Close(link);
  }
  void Flush() override { inner_->Flush(); }
  std::string AddressOf(LinkId link) const override {
    return link >= First ? "10.0.0." + std::to_string(link - First) + ":1"
                         : inner_->AddressOf(link);
  }
  std::optional<TransportEvent> Poll() override {
    Generate();
    std::optional<TransportEvent> event = inner_->Poll();
    if (!event && !queued_.empty()) {
      event = std::move(queued_.front());
      queued_.pop_front();
    }
    if (event) clock_ += load_.costPerEvent;
    return event;
  }
  uint64_t dropped = 0;  // load the full queue did not take

 private:
  static constexpr LinkId First = 100000;

  void Generate() {
    for (size_t i = 0; i < nextCall_.size(); ++i) {
      for (double& next = nextCall_[i]; next <= std::min(clock_, load_.until);
           next += 1 / load_.callsPerSecond) {
        if (queued_.size() >= load_.queue) {
          ++dropped;
          continue;
        }
        SendRpc call{5, "RPC_Load", RpcTarget::ToAllViaServer, 0, {Value(std::string(24, 'x'))}};
        queued_.push_back(
            {TransportEvent::Kind::Received, First + LinkId(i), Channel::Reliable, Encode(call)});
      }
    }
  }

  std::unique_ptr<Transport> inner_;
  double& clock_;
  Load load_;
  std::deque<TransportEvent> queued_;
  std::vector<double> nextCall_;
};

class Saturation : public Scenario {
 protected:
  LoadedTransport* loaded = nullptr;

  void StartLoaded(LoadedTransport::Load load) {
    auto wrapped = std::make_unique<LoadedTransport>(std::move(serverTransport), now, load);
    loaded = wrapped.get();
    serverTransport = std::move(wrapped);
    StartServer();
  }
  std::vector<std::string> Disconnects() const {
    std::vector<std::string> out;
    for (const auto& p : peers) {
      for (const auto& line : p->heard.With("disconnected")) {
        out.push_back(p->name + ": " + line);
      }
    }
    return out;
  }
};

// Sixteen links calling 2,400 times a second at half a millisecond of work per event: a
// server that handles 2,000 events a second is behind for 15 s, longer than a peer's
// time-out. Before the server ticked, it drained its input the whole while with its clock
// standing still, then dropped every peer at once for silence (ServerTimeout).
TEST_F(Saturation, ABusyServerKeepsItsHealthyPeersAndRefusesNewOnes) {
  config.peerTimeoutMs = 10000;
  config.maxMessagesPerTick = 50;
  config.maxMessagesPerPeerPerTick = 8;
  config.maxIdentitiesPerAddress = 1000;
  LoadedTransport::Load load;
  load.from = 1;
  load.until = 16;
  load.costPerEvent = 0.0005;
  StartLoaded(load);
  std::vector<Peer*> players;
  for (const char* name : {"a", "b", "c"})
    players.push_back(&Enter(name, "play"));
  std::vector<std::string> calls;
  players[1]->heard.onRpc = [&](const RpcCall& c) { calls.push_back(c.method); };

  RunUntil([&] { return now >= 8; }, 20);
  EXPECT_TRUE(server->Behind()) << "the load is more than the server handles";
  Peer& late = AddPeer("late");
  ASSERT_TRUE(late.client.ConnectUsingSettings(now));
  EXPECT_TRUE(RunUntil([&] { return late.heard.Has("disconnected MaxUsers"); }, 5))
      << "a newcomer is refused with a cause while the server is behind";
  players[0]->client.SendRpc(5, "RPC_During", RpcTarget::ToOthers, {});

  // The load falls; the server catches up.
  RunUntil([&] { return now >= 30; }, 30);
  EXPECT_FALSE(server->Behind());
  EXPECT_GT(loaded->dropped, 0u) << "the newest load was dropped, not the peers";
  std::vector<std::string> lost = Disconnects();
  EXPECT_EQ(lost, std::vector<std::string>{"late: disconnected MaxUsers"});
  for (Peer* p : players) {
    EXPECT_TRUE(p->client.InRoom()) << p->name << " is still in its room";
  }
  players[0]->client.SendRpc(5, "RPC_After", RpcTarget::ToOthers, {});
  RunFor(0.5);
  EXPECT_EQ(calls, (std::vector<std::string>{"RPC_During", "RPC_After"}));
  EXPECT_GT(server->Stats().bounds["maxMessagesPerTick"], 0u);
  Peer& after = Connect("after");
  EXPECT_TRUE(after.client.IsConnected()) << "once caught up, the server takes new links";
}

}  // namespace
}  // namespace egress::roomserver::testing
