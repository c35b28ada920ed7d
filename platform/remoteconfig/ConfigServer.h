#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/remoteconfig/WatchedFile.h"

namespace httplib {
struct Response;
}

namespace egress::remoteconfig {

struct ConfigServerOptions {
  std::string file;  // the document served at GET /config
  std::string bind = "127.0.0.1";
  int port = 5056;  // TCP; 0: any free port
  // Fetches each client address may make per rateWindow; more are answered 429 with a
  // Retry-After. 0: no limit.
  int rateLimit = 0;
  std::chrono::steady_clock::duration rateWindow = std::chrono::minutes(1);
  size_t maxFileBytes = 1 << 20;  // a larger file is not served (503)
  // Where the server's lines go (a reload, a file that cannot be read); may be empty.
  // Called from the server's threads.
  std::function<void(const std::string&)> log;
  // The clock of the rate limit (tests move it); empty: the steady clock.
  std::function<std::chrono::steady_clock::time_point()> clock;
};

// Serves one configuration document over plain HTTP: GET /config answers the file's bytes
// as they stand (application/json), re-read whenever the file changes. The file is the
// operator's: a file that is not a valid document is served all the same (clients refuse
// it and keep their own values) and the server logs what is wrong with it once per change.
// A missing or oversized file is answered 503. Requests are served on the server's own
// threads until Stop or destruction.
class ConfigServer {
 public:
  // Binds and starts serving; null with `error` naming the fault (a port in use, a bad
  // address).
  static std::unique_ptr<ConfigServer> Start(ConfigServerOptions options, std::string& error);
  ~ConfigServer();
  ConfigServer(const ConfigServer&) = delete;
  ConfigServer& operator=(const ConfigServer&) = delete;

  int Port() const { return port_; }
  // "http://BIND:PORT/config": what a device sets as its configuration address.
  std::string Address() const;
  // Requests for /config so far, whatever they were answered.
  uint64_t RequestCount() const;
  // Stops accepting and waits for the requests being served.
  void Stop();

 private:
  struct State;
  explicit ConfigServer(ConfigServerOptions options);
  void Answer(const std::string& client, httplib::Response& res);
  void Report(const WatchedFile::Look& look) const;

  ConfigServerOptions options_;
  int port_ = 0;
  std::unique_ptr<State> state_;
};

}  // namespace egress::remoteconfig
