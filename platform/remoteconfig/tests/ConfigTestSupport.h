#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/engine/App.h"
#include "platform/engine/tests/TestSupport.h"
#include "platform/remoteconfig/ConfigServer.h"

namespace egress::remoteconfig::testing {

// Steps the device frame by frame, letting real time pass, until done() holds or
// `seconds` of real time have gone by; whether it held.
bool StepUntil(App& app, const std::function<bool()>& done, double seconds = 5);

// A config server on a free 127.0.0.1 port serving `document` from a file of its own.
class ServedConfig {
 public:
  explicit ServedConfig(const std::string& document, ConfigServerOptions options = {});
  void Write(const std::string& document) const;
  ConfigServer& server() { return *server_; }
  std::string Address() const { return server_->Address(); }
  uint64_t Requests() const { return server_->RequestCount(); }

 private:
  egress::testing::TempDir dir_;
  std::string file_;
  std::unique_ptr<ConfigServer> server_;
};

// A bare HTTP server on a free 127.0.0.1 port that answers GET /config with whatever
// the test's handler does, for answers a config server never gives (slow, cut off, odd
// headers).
class RawServer {
 public:
  struct Answer {
    int status = 200;
    std::string body;
    std::string retryAfter;   // header left out when empty
    double delaySeconds = 0;  // before the answer starts
    double dripSeconds = 0;   // sends the body one byte per this many seconds
  };
  explicit RawServer(Answer answer);
  ~RawServer();
  std::string Address() const;
  int Requests() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace egress::remoteconfig::testing
