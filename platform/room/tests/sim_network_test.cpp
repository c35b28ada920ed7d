/*
 * Runs one server and one client over a simulated network whose clock moves only through SetTime,
 * and checks the events each end receives. Apart from the failed connect, a test first lets the
 * fixture open the link, then changes the conditions of c1 and sends. It must advance the clock
 * before it drains the receiving end, since a packet can be polled only once its arrival time is
 * reached.
 */
#include "platform/room/SimNetwork.h"

#include <gtest/gtest.h>

namespace egress::room {
namespace {

std::vector<TransportEvent> Drain(Transport& t) {
  std::vector<TransportEvent> out;
  while (auto e = t.Poll())
    out.push_back(std::move(*e));
  return out;
}

struct SimFixture : ::testing::Test {
  // Must stay the first member: server and client are made from it, and reverse destruction order
  // ends them before it.
  SimNetwork net{7};
  std::unique_ptr<Transport> server = net.Listen("sim://eu");
  std::unique_ptr<ClientTransport> client = net.CreateClient("c1");
  LinkId serverLink = 0, clientLink = 0;

  void Connect(double latency) {
    net.SetConditions("c1", {latency, 0, 0});
    clientLink = client->Connect("sim://eu");
    // One latency takes the connect to the server, a second brings the answer back: with 0.05 the
    // server's event is due after 0.05 s, the client's after 0.10 s.
    net.SetTime(net.Now() + latency);
    auto events = Drain(*server);
    ASSERT_EQ(events.size(), 1u);
    serverLink = events[0].link;
    net.SetTime(net.Now() + latency);
    ASSERT_EQ(Drain(*client).size(), 1u);
  }
};

TEST_F(SimFixture, LatencyDelaysAndReliableKeepsOrder) {
  Connect(0.05);
  net.SetConditions("c1", {0.05, 0.04, 0.3});
  for (uint8_t i = 0; i < 50; ++i)
    client->Send(clientLink, Channel::Reliable, std::vector<uint8_t>{i});
  // Stops just short of the 0.05 s latency, so none of the 50 packets may be there yet.
  net.SetTime(net.Now() + 0.049);
  EXPECT_TRUE(Drain(*server).empty());
  net.SetTime(net.Now() + 5);
  auto events = Drain(*server);
  ASSERT_EQ(events.size(), 50u);
  for (uint8_t i = 0; i < 50; ++i)
    EXPECT_EQ(events[i].data[0], i);
}

TEST_F(SimFixture, SequencedDropsLossAndStalePackets) {
  Connect(0.01);
  net.SetConditions("c1", {0.01, 0.05, 0.2});
  std::vector<TransportEvent> events;
  for (uint8_t i = 0; i < 200; ++i) {
    client->Send(clientLink, Channel::Sequenced, std::vector<uint8_t>{i});
    net.SetTime(net.Now() + 0.02);
    for (auto& e : Drain(*server))
      events.push_back(std::move(e));
  }
  EXPECT_LT(events.size(), 200u);
  EXPECT_GT(events.size(), 100u);
  // Strictly rising values show that a late packet is dropped, not delivered after a newer one; i
  // ends at 199, so the byte never wraps.
  for (size_t i = 1; i < events.size(); ++i)
    EXPECT_GT(events[i].data[0], events[i - 1].data[0]);
}

TEST_F(SimFixture, CutLosesEverythingSilentlyAndCloseTellsThePeer) {
  Connect(0.01);
  net.SetCut("c1", true);
  client->Send(clientLink, Channel::Reliable, std::vector<uint8_t>{1});
  server->Send(serverLink, Channel::Reliable, std::vector<uint8_t>{2});
  net.SetTime(net.Now() + 1);
  EXPECT_TRUE(Drain(*server).empty());
  EXPECT_TRUE(Drain(*client).empty());
  net.SetCut("c1", false);
  server->Send(serverLink, Channel::Reliable, std::vector<uint8_t>{3});
  server->Close(serverLink);
  net.SetTime(net.Now() + 1);
  auto events = Drain(*client);
  // Only packet 3 and the close arrive: 1 and 2, sent during the cut, stay lost after it lifts,
  // even on the reliable channel.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].data, std::vector<uint8_t>{3});
  EXPECT_EQ(events[1].kind, TransportEvent::Kind::Disconnected);
  EXPECT_TRUE(Drain(*server).empty());
}

TEST_F(SimFixture, ConnectingToNoHostFails) {
  LinkId link = client->Connect("sim://nowhere");
  net.SetTime(1);
  auto events = Drain(*client);
  ASSERT_EQ(events.size(), 1u);
  // The failure comes as an event on the link id that Connect had already returned.
  EXPECT_EQ(events[0].link, link);
  EXPECT_EQ(events[0].kind, TransportEvent::Kind::Disconnected);
}

}  // namespace
}  // namespace egress::room
