#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/room/EnetTransport.h"

namespace egress::room {
namespace {

// A listening host and one client linked to it over loopback.
class UdpTransport : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    server = EnetTransport::Listen("127.0.0.1", 0, 8, error);
    ASSERT_TRUE(server) << error;
    client = EnetTransport::Client(2, error);
    ASSERT_TRUE(client) << error;
    toServer = client->Connect("127.0.0.1:" + std::to_string(server->Port()));
    ASSERT_TRUE(PumpUntil([&] { return toClient != 0 && clientUp; }));
  }

  // Services both sides (the server without flushing) until done() or 2 s of tries.
  bool PumpUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 400 && !done(); ++i) {
      client->Wait(5);
      while (auto e = client->Poll())
        OnClient(*e);
      client->Flush();
      server->Wait(0);
      while (auto e = server->Poll()) {
        if (e->kind == TransportEvent::Kind::Connected) toClient = e->link;
      }
    }
    return done();
  }
  void OnClient(const TransportEvent& e) {
    if (e.kind == TransportEvent::Kind::Connected) clientUp = true;
    if (e.kind == TransportEvent::Kind::Disconnected) clientDown = true;
    if (e.kind == TransportEvent::Kind::Received) heard.push_back(e.data.at(0));
  }

  std::unique_ptr<EnetTransport> server, client;
  LinkId toServer = 0, toClient = 0;
  bool clientUp = false, clientDown = false;
  std::vector<uint8_t> heard;
};

// A server polls its host many times a tick; what it sends in between leaves at Flush, in
// one datagram to the peer, in its order, and a close after the messages it follows.
TEST_F(UdpTransport, AListeningHostSendsATicksMessagesTogetherAtFlush) {
  uint64_t before = server->DatagramsSent();
  for (uint8_t i = 1; i <= 6; ++i) {
    const uint8_t message[] = {i, 0, 0, 0};
    ASSERT_TRUE(server->Send(toClient, i % 2 ? Channel::Reliable : Channel::Sequenced, message));
    server->Wait(0);  // a service call, as each poll of a tick makes
    while (server->Poll()) {
    }
  }
  EXPECT_EQ(server->DatagramsSent(), before) << "nothing leaves before the tick's flush";
  server->Flush();
  EXPECT_EQ(server->DatagramsSent(), before + 1);
  ASSERT_TRUE(PumpUntil([&] { return heard.size() == 6; }));
  EXPECT_EQ(heard, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));

  const uint8_t last[] = {7};
  ASSERT_TRUE(server->Send(toClient, Channel::Reliable, last));
  server->Close(toClient);
  EXPECT_FALSE(server->Send(toClient, Channel::Reliable, last)) << "a closed link takes nothing";
  server->Flush();
  ASSERT_TRUE(PumpUntil([&] { return clientDown; }));
  EXPECT_EQ(heard.back(), 7) << "the message sent before the close arrived first";
}

// A message for a link that ended before the flush is dropped, not handed to whoever
// takes the link's slot next.
TEST_F(UdpTransport, AMessageForALinkThatEndedBeforeTheFlushIsDropped) {
  const uint8_t message[] = {9};
  ASSERT_TRUE(server->Send(toClient, Channel::Reliable, message));
  client.reset();  // the client goes at once, its goodbye in flight
  bool gone = false;
  for (int i = 0; i < 400 && !gone; ++i) {
    server->Wait(5);
    while (auto e = server->Poll())
      gone |= e->kind == TransportEvent::Kind::Disconnected && e->link == toClient;
  }
  ASSERT_TRUE(gone);
  std::string error;
  client = EnetTransport::Client(2, error);
  ASSERT_TRUE(client) << error;
  clientUp = false;
  toClient = 0;
  client->Connect("127.0.0.1:" + std::to_string(server->Port()));
  ASSERT_TRUE(PumpUntil([&] { return toClient != 0 && clientUp; }));
  server->Flush();
  const uint8_t hello[] = {1};
  ASSERT_TRUE(server->Send(toClient, Channel::Reliable, hello));
  server->Flush();
  ASSERT_TRUE(PumpUntil([&] { return !heard.empty(); }));
  EXPECT_EQ(heard, (std::vector<uint8_t>{1}));
}

}  // namespace
}  // namespace egress::room
