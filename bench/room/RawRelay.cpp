/*
 * Relays packets between links that share a room name, and gives load clients the helpers to speak
 * to it or to the room server. Handle keeps two maps in step: a link's room name, and the links
 * under each name.
 */
#include "bench/room/RawRelay.h"

#include <algorithm>

namespace egress::room::bench {

void RawRelay::Handle(const TransportEvent& event) {
  auto room = roomOf_.find(event.link);
  if (event.kind == TransportEvent::Kind::Disconnected) {
    if (room == roomOf_.end()) return;
    std::erase(rooms_[room->second], event.link);
    // Goes last, since `room` supplies the name used just above.
    roomOf_.erase(room);
    return;
  }
  if (event.kind != TransportEvent::Kind::Received) return;
  if (room == roomOf_.end()) {
    std::string name(event.data.begin(), event.data.end());
    roomOf_[event.link] = name;
    rooms_[name].push_back(event.link);
    const uint8_t joined = 1;
    transport_.Send(event.link, Channel::Reliable, std::span<const uint8_t>(&joined, 1));
    return;
  }
  if (event.channel == Channel::Sequenced) {
    transport_.Send(event.link, Channel::Sequenced, event.data);
    return;
  }
  for (LinkId peer : rooms_[room->second]) {
    // In a room of four, one packet goes out three times, or four with `toSender_`.
    if (peer != event.link || toSender_) transport_.Send(peer, Channel::Reliable, event.data);
  }
}

void Greet(Transport& transport, LinkId link, bool raw, const std::string& room) {
  if (raw) {
    transport.Send(
        link, Channel::Reliable,
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(room.data()), room.size()));
  } else {
    transport.Send(link, Channel::Reliable,
                   Encode(Hello{ProtocolVersion, "", "", "eu", "bench", ""}));
  }
}

// The result points into `decoded`, so it is valid only while that message lives unchanged.
const Value::Array* CallArgs(const Decoded& decoded) {
  if (auto* rpc = std::get_if<SendRpc>(&decoded.message)) return &rpc->args;
  if (auto* rpc = std::get_if<RpcReceived>(&decoded.message)) return &rpc->call.args;
  return nullptr;
}

}  // namespace egress::room::bench
