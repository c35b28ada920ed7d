// What the room server holds and does under the attacks a hostile client can make with
// valid messages: objects and buffered calls with large zero-filled arrays, rooms filled
// and left, rooms created in bulk by one user, hellos in bulk. The server runs in process
// on a virtual clock (so the per-peer rate limits pass) behind a transport that keeps
// nothing; "held_mb" is the heap the server holds after the attack.
//   build-*/bench/room/egress_room_attack_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <set>

#include "platform/room/Wire.h"
#include "platform/roomserver/RoomServer.h"

namespace egress::room {
namespace {

constexpr size_t UdpPacketLimit = 1 << 20;  // what the UDP transport carries at most

// Takes every packet and keeps none; counts the ones over the UDP transport's limit.
class CountingTransport : public Transport {
 public:
  size_t largest = 0;
  uint64_t overLimit = 0;
  std::map<LinkId, uint64_t> sent;
  std::map<LinkId, uint64_t> served;  // what is sent but the parting Disconnect
  std::map<LinkId, Bytes> last;       // the last small packet of each link
  bool Send(LinkId link, Channel, std::span<const uint8_t> data) override {
    largest = std::max(largest, data.size());
    sent[link]++;
    served[link] += data.size() < 2 || data[1] != uint8_t(MessageId::Disconnect);
    if (data.size() < 256) last[link].assign(data.begin(), data.end());
    if (data.size() > UdpPacketLimit) return ++overLimit, false;
    return true;
  }
  void Close(LinkId) override {}
  std::optional<TransportEvent> Poll() override { return std::nullopt; }
  // What the bench itself kept, before the server's heap is measured.
  void Forget() { sent = {}, served = {}, last = {}; }
  // Every attacker link comes from one host.
  std::string AddressOf(LinkId link) const override {
    return "198.51.100.7:" + std::to_string(link);
  }
};

double HeapMb() {
  return double(mallinfo2().uordblks) / (1 << 20);
}

// Seven arrays of 8192 zeros: 57 kB on the wire, one byte per zero.
Value::Array ZeroArrays() {
  Value::Array zeros(8192, Value(int32_t(0)));
  return Value::Array(7, Value(zeros));
}

// One server and the links a test drives by hand, on a virtual clock.
struct Attack {
  CountingTransport transport;
  roomserver::ServerConfig config;
  std::unique_ptr<roomserver::RoomServer> server;
  LinkId nextLink = 1;
  double now = 0;

  Attack() {
    config.seed = 1;
    server = std::make_unique<roomserver::RoomServer>(config, transport);
  }
  template <class M>
  void Send(LinkId link, const M& m, double dt = 0.001) {
    now += dt;
    server->OnEvent({TransportEvent::Kind::Received, link, Channel::Reliable, Encode(m)}, now);
  }
  LinkId Connect(const std::string& token = "") {
    LinkId link = nextLink++;
    server->OnEvent({TransportEvent::Kind::Connected, link, Channel::Reliable, {}}, now);
    Send(link, Hello{ProtocolVersion, "", "", "eu", "attacker", token});
    return link;
  }
  void Close(LinkId link) {
    server->OnEvent({TransportEvent::Kind::Disconnected, link, Channel::Reliable, {}}, now);
  }
  static RoomOptions Kept() {
    RoomOptions o;
    o.emptyRoomTtlMs = 300000;
    return o;
  }
};

void ZeroArrayObjects(benchmark::State& state) {
  for (auto _ : state) {
    double before = HeapMb();
    Attack a;
    LinkId link = a.Connect();
    a.Send(link, JoinOrCreateRoom{"objects", Attack::Kept()});
    for (int i = 0; i < 100; ++i) {
      ObjectInfo o;
      o.viewId = 1001 + i;
      o.templateName = "Crate";
      o.data = ZeroArrays();
      a.Send(link, Instantiate{o, ""}, 0.1);
    }
    a.server->Service(a.now);
    state.counters["held_mb"] = HeapMb() - before;
    state.counters["objects"] = double(a.server->Rooms().Find("eu", "objects")->ObjectCount());
    state.counters["sent_mb"] =
        100 * double(Encode(Instantiate{{1001, "Crate", {}, {}, ZeroArrays()}, ""}).size()) /
        (1 << 20);
  }
}
BENCHMARK(ZeroArrayObjects)->Iterations(1);

// Members of three rooms fill the buffers of calls and leave; the rooms stay for their
// empty time-to-live.
void FilledRoomsLeft(benchmark::State& state) {
  for (auto _ : state) {
    double before = HeapMb();
    Attack a;
    for (int r = 0; r < 3; ++r) {
      LinkId link = a.Connect();
      a.Send(link, JoinOrCreateRoom{"filled" + std::to_string(r), Attack::Kept()});
      for (int i = 0; i < 40; ++i)
        a.Send(link, SendRpc{5, "RPC_Fill", RpcTarget::ToOthersBuffered, 0, ZeroArrays()}, 0.1);
      a.Send(link, LeaveRoom{false});
    }
    a.server->Service(a.now + 1);
    state.counters["held_mb"] = HeapMb() - before;
    state.counters["rooms"] = double(a.server->Stats().rooms);
  }
}
BENCHMARK(FilledRoomsLeft)->Iterations(1);

// A room filled with buffered calls and properties, then a joiner: its snapshot must fit
// one packet of the UDP transport.
void JoinAFullRoom(benchmark::State& state) {
  for (auto _ : state) {
    Attack a;
    LinkId link = a.Connect();
    a.Send(link, JoinOrCreateRoom{"full", Attack::Kept()});
    a.Send(link, SetProperties{0, {{"big", Value(std::string(30000, 'x'))}}, {}}, 0.1);
    for (int i = 0; i < 40; ++i)
      a.Send(link, SendRpc{5, "RPC_Fill", RpcTarget::ToOthersBuffered, 0, ZeroArrays()}, 0.1);
    LinkId joiner = a.Connect();
    a.transport.sent.clear();
    a.Send(joiner, JoinRoom{"full"});
    a.server->Service(a.now);
    state.counters["largest_kb"] = double(a.transport.largest) / 1024;
    state.counters["over_limit"] = double(a.transport.overLimit);
    state.counters["players"] = double(a.server->Stats().players);
  }
}
BENCHMARK(JoinAFullRoom)->Iterations(1);

// Ten connections of one user create empty rooms as fast as the server takes them.
void RoomsOfOneUser(benchmark::State& state) {
  for (auto _ : state) {
    double before = HeapMb();
    Attack a;
    LinkId first = a.Connect();
    Decoded welcome = Decode(a.transport.last[first]);
    std::string token = std::get<Welcome>(welcome.message).token;
    std::vector<LinkId> links = {first};
    for (int i = 1; i < 10; ++i)
      links.push_back(a.Connect(token));
    int created = 0;
    for (int i = 0; i < 12000; ++i) {
      LinkId link = links[i % links.size()];
      uint64_t sentBefore = a.transport.sent[link];
      a.Send(link, CreateRoom{"", Attack::Kept()});
      a.Send(link, LeaveRoom{false});
      created += a.transport.sent[link] - sentBefore >= 3;  // joined, then left
      if (i % 100 == 0) a.server->Service(a.now);
    }
    a.server->Service(a.now);
    a.transport.Forget();
    state.counters["rooms"] = double(a.server->Stats().rooms);
    state.counters["held_mb"] = HeapMb() - before;
  }
}
BENCHMARK(RoomsOfOneUser)->Iterations(1);

// Fifty thousand hellos without a token, each link closed after its welcome; then the
// cost of one idle Service call.
void TokenlessHellos(benchmark::State& state) {
  for (auto _ : state) {
    double before = HeapMb();
    Attack a;
    for (int i = 0; i < 50000; ++i) {
      LinkId link = a.Connect();
      a.Close(link);
      if (i % 1000 == 0) a.server->Service(a.now);
    }
    a.transport.Forget();
    double held = HeapMb() - before;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 200; ++i)
      a.server->Service(a.now += 0.002);
    double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                    .count() /
                200;
    state.counters["held_mb"] = held;
    state.counters["idle_service_us"] = us;
  }
}
BENCHMARK(TokenlessHellos)->Iterations(1);

// A player calls a view 200 times a second; a flooder joins, floods at 5000 messages a
// second until it is cut and joins again at once, for six seconds: how often it got back
// in and what it was served.
void CutFlooderReconnects(benchmark::State& state) {
  for (auto _ : state) {
    Attack a;
    LinkId host = a.Connect();
    a.Send(host, JoinOrCreateRoom{"busy", Attack::Kept()});
    double end = a.now + 6;
    LinkId flooder = 0;
    std::set<LinkId> flooders;
    int joined = 0;
    for (int step = 0; a.now < end; ++step) {
      if (step % 5 == 0) a.Send(host, SendRpc{5, "RPC_Door", RpcTarget::ToOthers, 0, {}}, 0);
      if (flooder == 0 || a.server->Stats().connections < 2) {
        if (flooder) a.Close(flooder);
        flooder = a.Connect();
        flooders.insert(flooder);
        a.Send(flooder, JoinRoom{"busy"}, 0);
        joined += a.server->Stats().players == 2;
      } else {
        for (int i = 0; i < 5; ++i)
          a.Send(flooder, SendRpc{5, "RPC_Spam", RpcTarget::ToOthers, 0, {}}, 0);
      }
      a.server->Service(a.now += 0.001);
    }
    uint64_t served = 0;
    for (LinkId link : flooders)
      served += a.transport.served[link];
    state.counters["links"] = double(flooders.size());
    state.counters["joined"] = joined;
    state.counters["served"] = double(served);
  }
}
BENCHMARK(CutFlooderReconnects)->Iterations(1);

}  // namespace
}  // namespace egress::room
