#include "platform/room/RoomClient.h"

#include <gtest/gtest.h>

#include "platform/room/SimNetwork.h"
#include "platform/room/Wire.h"

namespace egress::room {
namespace {

class Causes : public RoomClientListener {
 public:
  std::vector<DisconnectCause> causes;
  void OnDisconnected(DisconnectCause c) override { causes.push_back(c); }
};

// A server that answers the client's first message with `reply`: what the client then
// tells its listener and its log.
struct Heard {
  std::vector<DisconnectCause> causes;
  std::vector<std::string> log;
};
Heard AnswerWith(const Bytes& reply) {
  SimNetwork net;
  auto host = net.Listen("sim://bad");
  auto transport = net.CreateClient("c");
  RoomClient client(transport.get());
  Causes heard;
  Heard out;
  client.SetListener(&heard);
  client.SetLog([&](const std::string& line) { out.log.push_back(line); });
  client.SetAppSettings({"", "", "eu", {{"eu", "sim://bad"}}});
  EXPECT_TRUE(client.ConnectUsingSettings(0));
  for (double t = 0.01; t < 1 && heard.causes.empty(); t += 0.01) {
    net.SetTime(t);
    while (auto e = host->Poll()) {
      if (e->kind == TransportEvent::Kind::Received) host->Send(e->link, Channel::Reliable, reply);
    }
    client.Service(t);
  }
  EXPECT_FALSE(client.IsConnected());
  out.causes = heard.causes;
  return out;
}

// The client trusts no server either: what it cannot decode, or a message that only a
// client sends, ends the connection with ProtocolError; nothing reaches the game.
TEST(RoomClientDistrust, BadServerMessagesEndTheConnection) {
  std::vector<Bytes> replies = {
      {0xc1},
      {0x91},
      Encode(Hello{}),
      Encode(Welcome{"t", "u", "eu", 1, -5}),
      Encode(Welcome{"t", "u\xc0\xaf", "eu", 1, 1000})};  // text that is not UTF-8
  for (size_t i = 0; i < replies.size(); ++i) {
    SCOPED_TRACE(i);
    Heard heard = AnswerWith(replies[i]);
    ASSERT_EQ(heard.causes.size(), 1u);
    EXPECT_EQ(heard.causes[0], DisconnectCause::ProtocolError);
  }
}

// A message the client does not take (an id that is not in the table, or one only a
// client sends) is refused with ProtocolError, and the client's log names it.
TEST(RoomClientDistrust, UnknownAndMisdirectedMessagesAreNamedInTheLog) {
  struct Case {
    Bytes reply;
    std::string logged;
  };
  std::vector<Case> cases = {
      {{0x91, 0xcc, 0xc8}, "malformed message: unknown message id 200"},
      {{0x91, 0x56}, "malformed message: unknown message id 86"},  // the next free server id
      {{0x91, 0x18}, "malformed message: unknown message id 24"},
      {Encode(Hello{}), "unexpected message Hello, which only a client sends"},
      {Encode(SetRoomFlags{false, true}),
       "unexpected message SetRoomFlags, which only a client sends"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.logged);
    Heard heard = AnswerWith(c.reply);
    ASSERT_EQ(heard.causes, std::vector<DisconnectCause>{DisconnectCause::ProtocolError});
    ASSERT_EQ(heard.log.size(), 1u);
    EXPECT_EQ(heard.log[0],
              "room client: the connection to sim://bad ends: ProtocolError: " + c.logged);
  }
}

// No answer at all: the connection attempt gives up with ConnectFailed.
TEST(RoomClientDistrust, SilentServerFailsTheConnect) {
  SimNetwork net;
  auto host = net.Listen("sim://mute");
  auto transport = net.CreateClient("c");
  RoomClient client(transport.get());
  Causes heard;
  client.SetListener(&heard);
  client.SetAppSettings({"", "", "eu", {{"eu", "sim://mute"}}});
  client.ConnectUsingSettings(0);
  for (double t = 0; t < 15; t += 0.1) {
    net.SetTime(t);
    while (host->Poll()) {
    }
    client.Service(t);
  }
  ASSERT_EQ(heard.causes.size(), 1u);
  EXPECT_EQ(heard.causes[0], DisconnectCause::ConnectFailed);
}

// A client's own transport waits as long as the server is asked to: a phone frozen in the
// background for two minutes must not drop the link itself the moment it wakes.
TEST(RoomClientKeepAlive, TheTransportWaitsAsLongAsTheServerIsAsked) {
  class Timing : public ClientTransport {
   public:
    explicit Timing(std::unique_ptr<ClientTransport> inner) : inner_(std::move(inner)) {}
    std::vector<uint32_t> timeouts;
    bool Send(LinkId l, Channel c, std::span<const uint8_t> d) override {
      return inner_->Send(l, c, d);
    }
    void Close(LinkId l) override { inner_->Close(l); }
    std::optional<TransportEvent> Poll() override { return inner_->Poll(); }
    LinkId Connect(const std::string& address) override { return inner_->Connect(address); }
    void SetTimeout(LinkId, uint32_t ms) override { timeouts.push_back(ms); }

   private:
    std::unique_ptr<ClientTransport> inner_;
  };
  SimNetwork net;
  auto host = net.Listen("sim://eu");
  Timing transport(net.CreateClient("c"));
  RoomClient client(&transport);
  client.SetAppSettings({"", "", "eu", {{"eu", "sim://eu"}}});
  client.SetKeepAliveInBackground(120000);
  std::vector<int32_t> asked;
  auto run = [&](double from) {
    for (double t = from; t < from + 0.5; t += 0.01) {
      net.SetTime(t);
      while (auto e = host->Poll()) {
        if (e->kind != TransportEvent::Kind::Received) continue;
        Decoded d = Decode(e->data);
        if (std::get_if<Hello>(&d.message))
          host->Send(e->link, Channel::Reliable, Encode(Welcome{"t", "u", "eu", t, 10000}));
        if (auto* k = std::get_if<KeepAlive>(&d.message)) asked.push_back(k->timeoutMs);
      }
      client.Service(t);
    }
  };
  ASSERT_TRUE(client.ConnectUsingSettings(0));
  run(0);
  ASSERT_TRUE(client.IsConnected());
  client.SetInBackground(true);
  run(1);
  client.SetInBackground(false);
  run(2);
  EXPECT_EQ(asked, (std::vector<int32_t>{120000, 10000}));
  EXPECT_EQ(transport.timeouts, (std::vector<uint32_t>{10000, 120000, 10000}));
}

}  // namespace
}  // namespace egress::room
