// The capacity benchmark's programs (bench/room/capacity.py runs them):
//   egress_capacity relay --port P          the raw relay, on the server's loop
//   egress_capacity clients --server H:P --clients N ...
// A clients process opens N links in paced batches, joins rooms of four (the room
// protocol, or the raw relay's), pings every 2.5 s as the game's client does, and from
// --start-at sends --rate calls a second per client to the others of its room. It counts
// the calls sent in the measured window, their deliveries and one-way latencies (every
// process reads the same monotonic clock), and prints one JSON line at the end.
#include <CLI/CLI.hpp>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>

#include "bench/room/RawRelay.h"
#include "platform/room/EnetTransport.h"
#include "platform/room/Wire.h"

namespace egress::room::bench {
namespace {

constexpr int PerRoom = 4;
constexpr double PingInterval = 2.5;
constexpr int Buckets = 600;  // latency histogram: bucket i holds 2^(i/20) microseconds

volatile std::sig_atomic_t stop = 0;

double Now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void SleepUntil(double t) {
  using namespace std::chrono;
  std::this_thread::sleep_until(
      steady_clock::time_point(duration_cast<steady_clock::duration>(duration<double>(t))));
}

// The raw relay, ticked as egress-server ticks: read everything, flush, sleep.
int RunRelay(uint16_t port, int tickMs) {
  std::string error;
  ListenLimits limits;
  limits.maxPendingPerAddress = limits.maxPendingConnections = 4095;
  limits.maxConnectionsPerAddress = 4095;
  auto transport = EnetTransport::Listen("127.0.0.1", port, 4095, error, limits);
  if (!transport) {
    std::fprintf(stderr, "relay: %s\n", error.c_str());
    return 1;
  }
  RawRelay relay(*transport, false);
  std::signal(SIGTERM, [](int) { stop = 1; });
  std::signal(SIGINT, [](int) { stop = 1; });
  std::printf("relay listening on 127.0.0.1:%u\n", transport->Port());
  std::fflush(stdout);
  double next = Now();
  while (!stop) {
    while (auto event = transport->Poll())
      relay.Handle(*event);
    transport->Flush();
    next = std::max(next + tickMs / 1000.0, Now());
    SleepUntil(next);
  }
  return 0;
}

struct ClientOptions {
  std::string server;
  int clients = 400;
  int roomBase = 0;
  double rate = 10;
  double startAt = 0;
  double warmUp = 2;
  double seconds = 5;
  bool raw = false;
  int batch = 50;            // links opened at once
  double batchEvery = 0.05;  // seconds between batches
  // How long the loop sleeps for traffic. 0 spins: a datagram the server sends then never
  // has to wake the process that takes it, a cost no send to another machine has.
  uint32_t waitMs = 0;
};

class Clients {
 public:
  explicit Clients(const ClientOptions& o) : o_(o), rng_(std::random_device{}()) {
    std::string error;
    // Room for a second link per client while its first closes after a redirect.
    transport_ = EnetTransport::Client(2 * size_t(o.clients) + 4, error);
    if (!transport_) throw std::runtime_error(error);
    links_.resize(size_t(o.clients));
    roomReady_.assign(size_t((o.clients + PerRoom - 1) / PerRoom), 0);
    std::uniform_real_distribution<double> phase(0, 1);
    for (auto& l : links_)
      l.phase = phase(rng_);
  }

  int Run() {
    std::printf("up\n");
    std::fflush(stdout);
    const double countFrom = o_.startAt + o_.warmUp, countUntil = countFrom + o_.seconds;
    size_t opened = 0;
    double nextBatch = Now();
    while (Now() < countUntil + 1.0 && !stop) {
      double now = Now();
      if (opened < links_.size() && now >= nextBatch) {
        for (int i = 0; i < o_.batch && opened < links_.size(); ++i, ++opened) {
          links_[opened].link = transport_->Connect(o_.server);
          byLink_[links_[opened].link] = opened;
        }
        nextBatch = now + o_.batchEvery;
      }
      transport_->Wait(o_.waitMs);
      while (auto e = transport_->Poll())
        Handle(*e, countFrom, countUntil);
      now = Now();
      for (size_t i = 0; i < links_.size(); ++i)
        Tick(i, now, countFrom, countUntil);
      transport_->Flush();
    }
    Report();
    return 0;
  }

 private:
  struct Link {
    LinkId link = 0;
    bool ready = false;
    double phase = 0;  // of its calls and pings, 0..1 of an interval
    double nextCall = -1, nextPing = -1;
  };

  std::string RoomOf(size_t i) const {
    return "r" + std::to_string(o_.roomBase + int(i) / PerRoom);
  }

  void Tick(size_t i, double now, double countFrom, double countUntil) {
    Link& l = links_[i];
    if (!l.ready) return;
    if (l.nextPing < 0) l.nextPing = now + l.phase * PingInterval;
    if (now >= l.nextPing) {
      l.nextPing += PingInterval;
      transport_->Send(l.link, Channel::Sequenced, Encode(Ping{now}));
    }
    if (o_.rate <= 0 || now < o_.startAt || now >= countUntil) return;
    if (l.nextCall < 0) l.nextCall = o_.startAt + l.phase / o_.rate;
    while (now >= l.nextCall) {
      SendRpc call{5,
                   "RPC_Bench",
                   RpcTarget::ToOthers,
                   0,
                   {Value(int32_t(i)), Value(now), Value(std::string(24, 'x'))}};
      transport_->Send(l.link, Channel::Reliable, Encode(call));
      if (now >= countFrom) {
        ++sent_;
        expected_ += uint64_t(std::max(roomReady_[i / PerRoom] - 1, 0));
      }
      l.nextCall += 1 / o_.rate;
    }
  }

  void Handle(const TransportEvent& e, double countFrom, double countUntil) {
    auto it = byLink_.find(e.link);
    if (it == byLink_.end()) return;
    size_t i = it->second;
    Link& l = links_[i];
    if (e.kind == TransportEvent::Kind::Connected)
      return Greet(*transport_, l.link, o_.raw, RoomOf(i));
    if (e.kind == TransportEvent::Kind::Disconnected) {
      disconnects_["link lost"]++;
      Unready(i);
      return;
    }
    if (o_.raw && !l.ready && e.data.size() == 1) return Ready(i);
    if (e.channel == Channel::Sequenced) return;  // a pong
    Decoded d = Decode(e.data);
    const Value::Array* args = CallArgs(d);
    if (std::get_if<Welcome>(&d.message)) {
      RoomOptions o;
      o.maxPlayers = PerRoom;
      transport_->Send(l.link, Channel::Reliable, Encode(JoinOrCreateRoom{RoomOf(i), o}));
    } else if (std::get_if<RoomJoined>(&d.message)) {
      Ready(i);
    } else if (auto* hop = std::get_if<Redirect>(&d.message)) {
      // The room is on another of the server's threads: go there, say Hello, join.
      transport_->Close(l.link);
      byLink_.erase(l.link);
      l.link = transport_->Connect(hop->address);
      byLink_[l.link] = i;
    } else if (auto* gone = std::get_if<room::Disconnect>(&d.message)) {
      disconnects_[DisconnectCauseName(gone->cause)]++;
      Unready(i);
    } else if (auto* failed = std::get_if<OperationFailed>(&d.message)) {
      disconnects_[std::string("failed ") + ErrorCodeName(failed->code)]++;
    }
    if (!args || args->size() < 2) return;
    double sentAt = (*args)[1].AsDouble();
    if (sentAt < countFrom || sentAt >= countUntil) return;
    ++delivered_;
    double us = std::max(1.0, (Now() - sentAt) * 1e6);
    hist_[size_t(std::clamp(int(20 * std::log2(us)), 0, Buckets - 1))]++;
  }

  void Ready(size_t i) {
    if (links_[i].ready) return;
    links_[i].ready = true;
    roomReady_[i / PerRoom]++;
    ++ready_;
  }
  void Unready(size_t i) {
    if (!links_[i].ready) return;
    links_[i].ready = false;
    roomReady_[i / PerRoom]--;
    --ready_;
  }

  void Report() {
    nlohmann::json out = {{"clients", o_.clients},   {"ready", ready_},
                          {"sent", sent_},           {"expected", expected_},
                          {"delivered", delivered_}, {"disconnects", disconnects_}};
    std::vector<uint64_t> hist(hist_.begin(), hist_.end());
    out["hist"] = hist;
    std::printf("result %s\n", out.dump().c_str());
    std::fflush(stdout);
  }

  ClientOptions o_;
  std::mt19937_64 rng_;
  std::unique_ptr<EnetTransport> transport_;
  std::vector<Link> links_;
  std::map<LinkId, size_t> byLink_;
  std::vector<int> roomReady_;
  int ready_ = 0;
  uint64_t sent_ = 0, expected_ = 0, delivered_ = 0;
  std::map<std::string, int> disconnects_;
  std::array<uint64_t, Buckets> hist_{};
};

int Main(int argc, char** argv) {
  CLI::App app{"egress_capacity: the capacity benchmark's raw relay and load clients"};
  app.require_subcommand(1);
  uint16_t port = 0;
  int tickMs = 5;
  CLI::App* relay = app.add_subcommand("relay", "the raw relay on the server's loop");
  relay->add_option("--port", port, "UDP port (0: any)");
  relay->add_option("--tick-ms", tickMs, "the loop's tick")->check(CLI::Range(1, 100));
  ClientOptions o;
  CLI::App* clients = app.add_subcommand("clients", "load clients");
  clients->add_option("--server", o.server, "HOST:PORT")->required();
  clients->add_option("--clients", o.clients, "links")->check(CLI::Range(1, 2000));
  clients->add_option("--room-base", o.roomBase, "the number of this process's first room");
  clients->add_option("--rate", o.rate, "calls per second per client (0: idle)");
  clients->add_option("--start-at", o.startAt, "monotonic second the calls start");
  clients->add_option("--warm-up", o.warmUp, "seconds of calls before counting");
  clients->add_option("--seconds", o.seconds, "seconds counted");
  clients->add_flag("--raw", o.raw, "speak the raw relay's protocol");
  clients->add_option("--batch", o.batch, "links opened at once")->check(CLI::Range(1, 4000));
  clients->add_option("--batch-every", o.batchEvery, "seconds between batches");
  clients->add_option("--wait-ms", o.waitMs, "the loop's wait for traffic (0: it spins)")
      ->check(CLI::Range(0, 100));
  CLI11_PARSE(app, argc, argv);
  if (*relay) return RunRelay(port, tickMs);
  if (o.startAt <= 0) o.startAt = Now() + 3;
  std::signal(SIGTERM, [](int) { stop = 1; });
  return Clients(o).Run();
}

}  // namespace
}  // namespace egress::room::bench

int main(int argc, char** argv) {
  return egress::room::bench::Main(argc, argv);
}
