// The room server's message handling: four peers connect, send scripted messages
// (valid, damaged or random), wait and drop. The server must never crash, and its
// rooms must stay consistent with the connections it holds.
#include <cstdlib>

#include "fuzz/room/ServerScript.h"
#include "platform/roomserver/RoomServer.h"

using namespace egress::room;
using namespace egress::room::fuzzing;

namespace {

// Accepts and discards whatever is sent. Poll has nothing to give, so the server sees only the
// events that the loop below passes to OnEvent.
class NullTransport : public Transport {
 public:
  bool Send(LinkId, Channel, std::span<const uint8_t>) override { return true; }
  void Close(LinkId) override {}
  std::optional<TransportEvent> Poll() override { return std::nullopt; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  NullTransport transport;
  egress::roomserver::ServerConfig config;
  // A fixed seed keeps the server's behaviour repeatable for one input, and the low limits let a
  // short script run into them.
  config.seed = 1;
  config.maxBufferedCalls = 16;
  config.maxPropertyBytes = 512;
  egress::roomserver::RoomServer server(config, transport);
  double now = 0;
  bool connected[4] = {false, false, false, false};
  size_t at = 0;
  // A record needs its three header bytes; one or two bytes left at the end are ignored.
  while (at + 3 <= size) {
    uint8_t op = data[at];
    size_t length = (size_t(data[at + 1]) << 8) | data[at + 2];
    at += 3;
    // A length beyond the input is cut to what is left: a record claiming 500 bytes with 10
    // remaining gets 10.
    length = std::min(length, size - at);
    std::span<const uint8_t> bytes(data + at, length);
    at += length;
    int link = op & 3;
    LinkId id = LinkId(link + 1);
    // An op byte of 20 or more gives an action above Wait and matches no case, so its payload is
    // skipped.
    switch (static_cast<ScriptAction>(op >> 2)) {
      case ScriptAction::Connect:
        if (!connected[link])
          server.OnEvent({TransportEvent::Kind::Connected, id, Channel::Reliable, {}}, now);
        connected[link] = true;
        break;
      case ScriptAction::Disconnect:
        server.OnEvent({TransportEvent::Kind::Disconnected, id, Channel::Reliable, {}}, now);
        connected[link] = false;
        break;
      case ScriptAction::Reliable:
      case ScriptAction::Sequenced:
        server.OnEvent({TransportEvent::Kind::Received, id,
                        (op >> 2) == 2 ? Channel::Reliable : Channel::Sequenced,
                        std::vector<uint8_t>(bytes.begin(), bytes.end())},
                       now);
        break;
      case ScriptAction::Wait:
        // The first payload byte counts tenths, so 30 adds 3.0 and 0 adds nothing; an empty
        // payload adds 0.1.
        now += double(length ? bytes[0] : 1) * 0.1;
        server.Service(now);
        break;
    }
  }
  // The jump of 1000 lets pending timeouts run out before the counts are compared.
  server.Service(now + 1000);
  auto stats = server.Stats();
  if (stats.players > stats.connections) std::abort();
  return 0;
}
