// Relayed remote calls through one server thread, against a raw UDP relay of the same
// message sizes, on loopback; memory per room; time to join a room. On a machine with few
// cores the eight client threads take most of the CPU, so calls per second say more about
// the clients there; the server thread's CPU time per call is the server's own cost.
//   build-*/bench/room/egress_room_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>
#include <enet/enet.h>
#include <malloc.h>

#include <pthread.h>
#include <algorithm>
#include <atomic>
#include <chrono>

#include <ctime>
#include <thread>

#include "bench/room/RawRelay.h"
#include "platform/room/EnetTransport.h"
#include "platform/room/RoomClient.h"
#include "platform/room/SimNetwork.h"
#include "platform/room/Wire.h"
#include "platform/roomserver/RoomServer.h"

namespace egress::room {
namespace {

constexpr int Rooms = 250;
constexpr int PerRoom = 4;
constexpr int Clients = Rooms * PerRoom;
constexpr int ClientThreads = 8;
constexpr double WarmUp = 1.0;  // seconds of load before anything is counted

double Seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// A server on its own thread: either the room server or a raw relay that sends every
// call back to the four peers of its room, the sender included.
class ServerThread {
 public:
  explicit ServerThread(bool raw) : raw_(raw) {
    std::string error;
    // Every client comes from 127.0.0.1: lift the bounds per source address.
    ListenLimits limits;
    limits.maxPendingPerAddress = limits.maxPendingConnections = Clients;
    limits.maxConnectionsPerAddress = Clients + 16;
    transport_ = EnetTransport::Listen("127.0.0.1", 0, Clients + 16, error, limits);
    if (!transport_) throw std::runtime_error(error);
    roomserver::ServerConfig config;
    config.maxMessagesPerSecond = 1e9;
    config.maxBytesPerSecond = 1e12;
    config.maxPlayersPerRoom = PerRoom;
    config.peerTimeoutMs = 30000;
    config.maxIdentitiesPerAddress = Clients;
    config.seed = 1;
    if (!raw_) server_ = std::make_unique<roomserver::RoomServer>(config, *transport_);
    relay_ = std::make_unique<bench::RawRelay>(*transport_, true);
    thread_ = std::thread([this] { Run(); });
  }
  ~ServerThread() {
    stop_ = true;
    thread_.join();
  }
  std::string Address() const { return "127.0.0.1:" + std::to_string(transport_->Port()); }
  // CPU seconds the server thread has spent so far.
  double CpuSeconds() {
    clockid_t clock{};
    timespec t{};
    if (pthread_getcpuclockid(thread_.native_handle(), &clock) != 0) return 0;
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
  }

 private:
  void Run() {
    double start = Seconds();
    while (!stop_) {
      transport_->Wait(1);
      if (server_) {
        server_->Service(Seconds() - start);
      } else {
        while (auto e = transport_->Poll())
          relay_->Handle(*e);
        transport_->Flush();
      }
    }
  }

  bool raw_;
  std::unique_ptr<EnetTransport> transport_;
  std::unique_ptr<roomserver::RoomServer> server_;
  std::unique_ptr<bench::RawRelay> relay_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

enum class Load { Saturate, Paced };

struct LoadResult {
  uint64_t completed = 0;  // own calls seen back
  std::vector<double> rtts;
  bool ready = false;
  double serverCpuSeconds = 0;  // of the server thread while calls were counted
};

// Clients on one thread, one UDP link each, speaking the room protocol by hand.
class ClientThread {
 public:
  ClientThread(const std::string& address, int first, int count, bool raw)
      : address_(address), raw_(raw) {
    std::string error;
    transport_ = EnetTransport::Client(count + 4, error);
    links_.resize(count);
    for (int i = 0; i < count; ++i)
      links_[i].index = first + i;
  }

  // Opens the links in paced batches (a burst of thousands overflows the socket buffers)
  // and joins until every client is ready.
  bool Prepare(double deadline) {
    while (Seconds() < deadline) {
      double now = Seconds();
      for (int i = 0; i < OpenBatch && opened_ < links_.size() && now >= nextOpen_; ++i) {
        links_[opened_].link = transport_->Connect(address_);
        byLink_[links_[opened_].link] = opened_;
        if (++opened_ % OpenBatch == 0) nextOpen_ = now + 0.02;
      }
      Pump(nullptr, Load::Saturate);
      if (std::all_of(links_.begin(), links_.end(), [](auto& l) { return l.ready; })) return true;
    }
    return false;
  }

  void Measure(double seconds, Load load, LoadResult& out) {
    double now = Seconds();
    countFrom_ = now + WarmUp;
    double end = countFrom_ + seconds;
    for (size_t i = 0; i < links_.size(); ++i) {
      links_[i].nextSend = now + 0.05 * double(i) / double(links_.size());
      if (load == Load::Saturate) {
        for (int k = 0; k < Window; ++k)
          Send(links_[i]);
      }
    }
    while (Seconds() < end)
      Pump(&out, load);
  }

 private:
  static constexpr int Window = 4;
  static constexpr int OpenBatch = 25;  // links one thread opens at once, every 20 ms
  struct Client {
    int index = 0;
    LinkId link = 0;
    bool ready = false;
    double nextSend = 0;
  };

  void Send(Client& c) {
    SendRpc rpc{5,
                "RPC_Bench",
                RpcTarget::ToAllViaServer,
                0,
                {Value(int32_t(c.index)), Value(Seconds()), Value(std::string(24, 'x'))}};
    transport_->Send(c.link, Channel::Reliable, Encode(rpc));
  }

  void Pump(LoadResult* out, Load load) {
    transport_->Wait(1);
    while (auto e = transport_->Poll())
      Handle(*e, out, load);
    if (out && load == Load::Paced) {
      double now = Seconds();
      for (auto& c : links_) {
        if (now >= c.nextSend) {
          c.nextSend += 0.05;  // 20 calls per second
          Send(c);
        }
      }
    }
    transport_->Flush();
  }

  void Handle(const TransportEvent& e, LoadResult* out, Load load) {
    auto known = byLink_.find(e.link);
    if (known == byLink_.end()) return;
    Client& c = links_[known->second];
    if (raw_ && e.kind == TransportEvent::Kind::Received && !c.ready && e.data.size() == 1) {
      c.ready = true;
      return;
    }
    if (e.kind == TransportEvent::Kind::Connected)
      return bench::Greet(*transport_, c.link, raw_, RoomName(c.index));
    if (e.kind != TransportEvent::Kind::Received) return;
    Decoded d = Decode(e.data);
    const Value::Array* args = bench::CallArgs(d);
    if (std::get_if<Welcome>(&d.message)) {
      RoomOptions o;
      o.maxPlayers = PerRoom;
      transport_->Send(c.link, Channel::Reliable, Encode(JoinOrCreateRoom{RoomName(c.index), o}));
    } else if (std::get_if<RoomJoined>(&d.message)) {
      c.ready = true;
    }
    if (!args || !out || args->size() < 2 || (*args)[0].AsInt() != c.index) return;
    double now = Seconds();
    if (load == Load::Saturate) Send(c);
    if (now < countFrom_) return;
    out->completed++;
    if (load == Load::Paced) out->rtts.push_back(now - (*args)[1].AsDouble());
  }

  static std::string RoomName(int index) { return "room" + std::to_string(index / PerRoom); }

  std::string address_;
  size_t opened_ = 0;
  double nextOpen_ = 0;
  double countFrom_ = 0;
  bool raw_;
  std::unique_ptr<EnetTransport> transport_;
  std::vector<Client> links_;
  std::map<LinkId, size_t> byLink_;
};

// Runs the load on every client thread; returns the merged result.
LoadResult RunLoad(bool raw, Load load, double seconds) {
  ServerThread server(raw);
  std::vector<std::unique_ptr<ClientThread>> threads;
  for (int t = 0; t < ClientThreads; ++t) {
    threads.push_back(std::make_unique<ClientThread>(
        server.Address(), t * (Clients / ClientThreads), Clients / ClientThreads, raw));
  }
  std::vector<LoadResult> results(ClientThreads);
  std::vector<std::thread> workers;
  std::atomic<int> prepared{0};
  double deadline = Seconds() + 60;
  for (int t = 0; t < ClientThreads; ++t) {
    workers.emplace_back([&, t] {
      bool ok = threads[t]->Prepare(deadline);
      prepared += ok ? 1 : 0;
      results[t].ready = ok;
      // Keep the links alive until every thread is ready, then load together.
      while (prepared < ClientThreads && Seconds() < deadline)
        threads[t]->Prepare(Seconds() + 0.01);
      threads[t]->Measure(seconds, load, results[t]);
    });
  }
  // The counted window starts a warm-up after the clients start loading.
  while (prepared < ClientThreads && Seconds() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::this_thread::sleep_for(std::chrono::duration<double>(WarmUp));
  double cpuBefore = server.CpuSeconds();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  double serverCpu = server.CpuSeconds() - cpuBefore;
  for (auto& w : workers)
    w.join();
  LoadResult all;
  all.serverCpuSeconds = serverCpu;
  all.ready = prepared == ClientThreads;
  for (auto& r : results) {
    all.completed += r.completed;
    all.rtts.insert(all.rtts.end(), r.rtts.begin(), r.rtts.end());
  }
  return all;
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

void RelayThroughput(benchmark::State& state, bool raw) {
  constexpr double Seconds = 4;  // counted, after the warm-up
  for (auto _ : state) {
    LoadResult r = RunLoad(raw, Load::Saturate, Seconds);
    if (!r.ready) state.SkipWithError("clients did not all join");
    state.counters["calls_per_s"] = double(r.completed) / Seconds;
    state.counters["deliveries_per_s"] = double(r.completed) * PerRoom / Seconds;
    // What the server itself spends on a call, whatever the clients leave it of the CPU.
    state.counters["server_us_per_call"] =
        r.completed ? r.serverCpuSeconds * 1e6 / double(r.completed) : 0.0;
  }
}

void RelayLatency(benchmark::State& state, bool raw) {
  for (auto _ : state) {
    LoadResult r = RunLoad(raw, Load::Paced, 4);
    if (!r.ready) state.SkipWithError("clients did not all join");
    state.counters["p50_ms"] = Percentile(r.rtts, 0.5) * 1000;
    state.counters["p99_ms"] = Percentile(r.rtts, 0.99) * 1000;
    state.counters["samples"] = double(r.rtts.size());
  }
}

BENCHMARK_CAPTURE(RelayThroughput, raw_relay, true)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(RelayThroughput, room_server, false)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(RelayLatency, raw_relay, true)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(RelayLatency, room_server, false)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

// A transport that takes everything and delivers nothing: the server alone, for memory.
class NullTransport : public Transport {
 public:
  bool Send(LinkId, Channel, std::span<const uint8_t>) override { return true; }
  void Close(LinkId) override {}
  std::optional<TransportEvent> Poll() override { return std::nullopt; }
};

void MemoryPerRoom(benchmark::State& state) {
  for (auto _ : state) {
    NullTransport transport;
    roomserver::ServerConfig config;
    config.seed = 1;
    size_t before = mallinfo2().uordblks;
    auto server = std::make_unique<roomserver::RoomServer>(config, transport);
    LinkId link = 1;
    for (int r = 0; r < Rooms; ++r) {
      for (int p = 0; p < PerRoom; ++p, ++link) {
        server->OnEvent({TransportEvent::Kind::Connected, link, Channel::Reliable, {}}, 0);
        server->OnEvent({TransportEvent::Kind::Received, link, Channel::Reliable,
                         Encode(Hello{ProtocolVersion, "", "", "eu", "player", ""})},
                        0);
        RoomOptions o;
        o.maxPlayers = PerRoom;
        o.customProperties = {
            {"Scene", Value(3)}, {"ExitLevel1", Value(7)}, {"PlayerSpeed", Value(1.0f)}};
        server->OnEvent({TransportEvent::Kind::Received, link, Channel::Reliable,
                         Encode(JoinOrCreateRoom{"room" + std::to_string(r), o})},
                        0);
      }
    }
    size_t after = mallinfo2().uordblks;
    state.counters["bytes_per_room"] = double(after - before) / Rooms;
    state.counters["players"] = double(server->Stats().players);
  }
}
BENCHMARK(MemoryPerRoom)->Iterations(1);

// Connect, say Hello and join a room over loopback UDP, one client at a time.
void JoinTime(benchmark::State& state) {
  ServerThread server(false);
  std::string error;
  auto transport = EnetTransport::Client(2, error);
  int n = 0;
  for (auto _ : state) {
    RoomClient client(transport.get());
    client.SetAppSettings({"", "", "eu", {{"eu", server.Address()}}});
    client.ConnectUsingSettings(Seconds());
    RoomOptions o;
    o.maxPlayers = PerRoom;
    bool asked = false;
    double deadline = Seconds() + 5;
    while (!client.InRoom() && Seconds() < deadline) {
      transport->Wait(0);
      client.Service(Seconds());
      if (client.IsConnected() && !asked)
        asked = client.JoinOrCreateRoom("join" + std::to_string(n++), o);
    }
    if (!client.InRoom()) state.SkipWithError("join failed");
    client.Disconnect();
  }
}
BENCHMARK(JoinTime)->Unit(benchmark::kMillisecond)->Iterations(50)->UseRealTime();

// The same, on the simulated network with no delay: the protocol's own cost.
void JoinTimeInProcess(benchmark::State& state) {
  SimNetwork net;
  auto serverSide = net.Listen("sim://eu");
  roomserver::ServerConfig config;
  config.seed = 1;
  config.maxUsers = 1000000;
  roomserver::RoomServer server(config, *serverSide);
  int n = 0;
  for (auto _ : state) {
    auto transport = net.CreateClient("c");
    RoomClient client(transport.get());
    client.SetAppSettings({"", "", "eu", {{"eu", "sim://eu"}}});
    client.ConnectUsingSettings(0);
    RoomOptions o;
    bool asked = false;
    for (int i = 0; i < 10 && !client.InRoom(); ++i) {
      server.Service(0);
      client.Service(0);
      if (client.IsConnected() && !asked)
        asked = client.JoinOrCreateRoom("r" + std::to_string(n++), o);
    }
    if (!client.InRoom()) state.SkipWithError("join failed");
    client.Disconnect();
    server.Service(0);
  }
}
BENCHMARK(JoinTimeInProcess)->Unit(benchmark::kMicrosecond)->Iterations(2000);

}  // namespace
}  // namespace egress::room
