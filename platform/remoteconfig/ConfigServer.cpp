/*
 * Serves one file over HTTP as the configuration document. Start checks the options, binds the
 * port on the caller's thread and then runs the accept loop on a thread of its own. Each fetch
 * goes to Answer, which asks the limiter first and the file second, and replies with 429, 503 or
 * the file's text. Report logs what a changed file holds. Stop, which the destructor also calls,
 * ends the loop and joins the thread before State is destroyed.
 */
#include "platform/remoteconfig/ConfigServer.h"

#include <httplib.h>
#include <sys/socket.h>
#include <atomic>
#include <mutex>
#include <thread>

#include "platform/remoteconfig/ClientRateLimiter.h"
#include "platform/remoteconfig/ConfigDocument.h"
#include "platform/remoteconfig/WatchedFile.h"

namespace egress::remoteconfig {

namespace {

constexpr const char* DocumentPath = "/config";

}  // namespace

struct ConfigServer::State {
  State(const ConfigServerOptions& o)
      : limiter(o.rateLimit, o.rateWindow), file(o.file, o.maxFileBytes) {}

  httplib::Server http;
  std::thread thread;
  // Atomic because RequestCount reads it without taking the mutex.
  std::atomic<uint64_t> requests = 0;
  // Set once the accept loop has returned, so that Stop does not wait forever for a loop that
  // failed to start.
  std::atomic<bool> listenEnded = false;
  std::mutex mutex;  // guards the limiter and the file
  ClientRateLimiter limiter;
  WatchedFile file;
};

ConfigServer::ConfigServer(ConfigServerOptions options)
    : options_(std::move(options)), state_(std::make_unique<State>(options_)) {}

std::unique_ptr<ConfigServer> ConfigServer::Start(ConfigServerOptions options, std::string& error) {
  if (options.file.empty()) {
    error = "no config file to serve";
    return nullptr;
  }
  if (options.port < 0 || options.port > 65535) {
    error = "config port " + std::to_string(options.port) + " is not 0..65535";
    return nullptr;
  }
  // Answer calls the clock unconditionally, so an empty one must be filled in before the options
  // are moved into the server.
  if (!options.clock) options.clock = [] { return std::chrono::steady_clock::now(); };
  std::unique_ptr<ConfigServer> server(new ConfigServer(std::move(options)));
  const ConfigServerOptions& o = server->options_;
  State& s = *server->state_;

  // Address reuse for a quick restart, but not port sharing: a second server on a port
  // already served must fail rather than silently take half of the fetches.
  s.http.set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  s.http.set_read_timeout(5, 0);  // a client that stalls cannot hold a server thread
  s.http.set_write_timeout(5, 0);
  s.http.set_payload_max_length(4096);
  s.http.Get(DocumentPath,
             [srv = server.get()](const httplib::Request& req, httplib::Response& res) {
               srv->Answer(req.remote_addr, res);
             });

  int port = o.port;
  if (port == 0) {
    // Port 0 asks for any free port; the return value is the one chosen, or negative on failure.
    port = s.http.bind_to_any_port(o.bind);
  } else if (!s.http.bind_to_port(o.bind, port)) {
    port = -1;
  }
  if (port <= 0) {
    error = "cannot listen for config fetches on " + o.bind + ":" + std::to_string(o.port);
    // No thread has started yet, so the destructor's Stop returns at once.
    return nullptr;
  }
  server->port_ = port;
  // The reference stays valid because State lives on the heap and Stop joins this thread before it
  // is freed.
  s.thread = std::thread([&s] {
    s.http.listen_after_bind();
    s.listenEnded = true;
  });
  if (o.log) o.log("config server on " + server->Address() + " serving " + o.file);
  return server;
}

ConfigServer::~ConfigServer() {
  Stop();
}

std::string ConfigServer::Address() const {
  return "http://" + options_.bind + ":" + std::to_string(port_) + DocumentPath;
}

uint64_t ConfigServer::RequestCount() const {
  return state_->requests;
}

void ConfigServer::Stop() {
  State& s = *state_;
  // Makes a second call harmless, such as the destructor's after an explicit Stop.
  if (!s.thread.joinable()) return;
  // A stop asked for before the accept loop runs would be lost.
  while (!s.http.is_running() && !s.listenEnded)
    std::this_thread::yield();
  s.http.stop();
  s.thread.join();
}

void ConfigServer::Answer(const std::string& client, httplib::Response& res) {
  State& s = *state_;
  // Counted before the limiter is asked, so refused fetches are included.
  ++s.requests;
  // The HTTP library runs handlers on several threads. The lock is held to the end, so the log
  // function is also called under it when Report runs.
  std::lock_guard lock(s.mutex);
  // An admitted fetch uses up one of the client's places even if the answer below is 503.
  if (int64_t wait = s.limiter.Admit(client, options_.clock()); wait > 0) {
    res.status = 429;
    res.set_header("Retry-After", std::to_string(wait));
    res.set_content("too many fetches; retry after " + std::to_string(wait) + " s\n", "text/plain");
    return;
  }
  WatchedFile::Look look = s.file.Current();
  if (look.changed) Report(look);
  if (!look.text) {
    res.status = 503;
    res.set_content("no configuration to serve\n", "text/plain");
    return;
  }
  // Keeps caches on the way from answering later fetches with an old document.
  res.set_header("Cache-Control", "no-store");
  res.set_content(*look.text, "application/json");
}

void ConfigServer::Report(const WatchedFile::Look& look) const {
  if (!options_.log) return;
  if (!look.text) {
    options_.log(look.problem);
    return;
  }
  std::string error;
  // Parsed only to tell the log whether clients can use it; the values are dropped and Answer
  // sends the text unchanged either way.
  auto values = ParseDocument(*look.text, error);
  if (values) {
    options_.log("config file " + options_.file + " loaded: " + std::to_string(values->size()) +
                 " values");
  } else {
    options_.log("config file " + options_.file +
                 " is served but clients will refuse it: " + error);
  }
}

}  // namespace egress::remoteconfig
