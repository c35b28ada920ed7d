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
    SimNetwork net;
    auto host = net.Listen("sim://bad");
    auto transport = net.CreateClient("c");
    RoomClient client(transport.get());
    Causes heard;
    client.SetListener(&heard);
    client.SetAppSettings({"", "", "eu", {{"eu", "sim://bad"}}});
    ASSERT_TRUE(client.ConnectUsingSettings(0));
    for (double t = 0.01; t < 1 && heard.causes.empty(); t += 0.01) {
      net.SetTime(t);
      while (auto e = host->Poll()) {
        if (e->kind == TransportEvent::Kind::Received)
          host->Send(e->link, Channel::Reliable, replies[i]);
      }
      client.Service(t);
    }
    ASSERT_EQ(heard.causes.size(), 1u);
    EXPECT_EQ(heard.causes[0], DisconnectCause::ProtocolError);
    EXPECT_FALSE(client.IsConnected());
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

}  // namespace
}  // namespace egress::room
