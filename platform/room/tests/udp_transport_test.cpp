#include <gtest/gtest.h>

#include <functional>
#include <map>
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

// A message to each player of a room is one packet held by every link it goes to. The
// links each get their own copy of what was sent, even when the sender's buffer changes
// between two sends, and a link that ends before the flush leaves the others theirs.
TEST(UdpTransportFanOut, EachLinkGetsWhatWasSentToIt) {
  std::string error;
  auto server = EnetTransport::Listen("127.0.0.1", 0, 8, error);
  ASSERT_TRUE(server) << error;
  auto client = EnetTransport::Client(4, error);
  ASSERT_TRUE(client) << error;
  const std::string address = "127.0.0.1:" + std::to_string(server->Port());
  std::vector<LinkId> mine, theirs;  // the client's links and the server's, in order
  std::map<LinkId, std::vector<std::vector<uint8_t>>> heard;
  auto pump = [&](const std::function<bool()>& done) {
    for (int i = 0; i < 400 && !done(); ++i) {
      client->Wait(5);
      while (auto e = client->Poll()) {
        if (e->kind == TransportEvent::Kind::Received) heard[e->link].push_back(e->data);
      }
      client->Flush();
      server->Wait(0);
      while (auto e = server->Poll()) {
        if (e->kind == TransportEvent::Kind::Connected) theirs.push_back(e->link);
      }
      server->Flush();
    }
    return done();
  };
  for (int i = 0; i < 3; ++i) {
    mine.push_back(client->Connect(address));
    ASSERT_TRUE(pump([&] { return theirs.size() == mine.size(); }));
  }

  std::vector<uint8_t> buffer = {1, 2, 3, 4};
  for (LinkId link : theirs)
    ASSERT_TRUE(server->Send(link, Channel::Reliable, buffer));
  buffer[0] = 9;  // the same buffer, new bytes: not the packet sent before
  for (LinkId link : theirs)
    ASSERT_TRUE(server->Send(link, Channel::Reliable, buffer));
  ASSERT_TRUE(server->Send(theirs[0], Channel::Sequenced, buffer));
  client->Close(mine[2]);  // its goodbye reaches the server before the flush
  client->Flush();
  for (int i = 0; i < 400 && !server->Ended(theirs[2]); ++i) {
    client->Wait(0);
    while (client->Poll()) {
    }
    client->Flush();
    server->Wait(5);  // the server's sends stay where they are until its flush
  }
  ASSERT_TRUE(server->Ended(theirs[2]));
  server->Flush();

  const std::vector<uint8_t> first = {1, 2, 3, 4}, second = {9, 2, 3, 4};
  ASSERT_TRUE(pump([&] { return heard[mine[0]].size() == 3 && heard[mine[1]].size() == 2; }));
  EXPECT_EQ(heard[mine[0]], (std::vector<std::vector<uint8_t>>{first, second, second}));
  EXPECT_EQ(heard[mine[1]], (std::vector<std::vector<uint8_t>>{first, second}));
  EXPECT_TRUE(heard[mine[2]].empty()) << "a link closed before the flush gets nothing";
}

}  // namespace
}  // namespace egress::room
