/*
 * Test helpers that put a device in front of real HTTP servers on the loopback address. One helper
 * serves a document through the real config server, from a file in a temporary directory of its
 * own; the other gives one fixed answer from a listening thread of its own. A test builds a
 * server, hands its Address() to the device, and steps the app until the awaited continuation has
 * run.
 */
#include "platform/remoteconfig/tests/ConfigTestSupport.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace egress::remoteconfig::testing {

bool StepUntil(App& app, const std::function<bool()>& done, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    // done() is asked before the deadline is looked at, so a condition that already holds returns
    // true without a frame.
    if (std::chrono::steady_clock::now() > deadline) return false;
    app.Step(1.0 / 60.0);
    // Gives the network threads real time between frames.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

ServedConfig::ServedConfig(const std::string& document, ConfigServerOptions options) {
  file_ = dir_.Write("config.json", document).string();
  options.file = file_;
  options.bind = "127.0.0.1";
  // Port 0 lets the system pick a free one; file, bind and port replace what the caller set.
  options.port = 0;
  std::string error;
  server_ = ConfigServer::Start(std::move(options), error);
  if (!server_) throw std::runtime_error("config server did not start: " + error);
}

void ServedConfig::Write(const std::string& document) const {
  dir_.Write("config.json", document);
}

struct RawServer::Impl {
  httplib::Server http;
  std::thread thread;
  int port = 0;
  std::atomic<int> requests = 0;
};

RawServer::RawServer(Answer answer) : impl_(std::make_unique<Impl>()) {
  impl_->http.Get("/config", [this, answer](const httplib::Request&, httplib::Response& res) {
    // Atomic, since the handler runs on a server thread while the test reads the count.
    ++impl_->requests;
    std::this_thread::sleep_for(std::chrono::duration<double>(answer.delaySeconds));
    res.status = answer.status;
    if (!answer.retryAfter.empty()) res.set_header("Retry-After", answer.retryAfter);
    if (answer.dripSeconds <= 0) {
      res.set_content(answer.body, "application/json");
      return;
    }
    res.set_content_provider(
        answer.body.size(), "application/json",
        [answer](size_t offset, size_t, httplib::DataSink& sink) {
          // httplib asks again until the whole size is written: a 29-byte body at 0.2 s a byte
          // takes about 5.8 s.
          std::this_thread::sleep_for(std::chrono::duration<double>(answer.dripSeconds));
          return sink.write(answer.body.data() + offset, 1);
        });
  });
  // Binding here, not on the thread, makes the port known before Address() is used.
  impl_->port = impl_->http.bind_to_any_port("127.0.0.1");
  if (impl_->port <= 0) throw std::runtime_error("raw server did not start");
  impl_->thread = std::thread([this] { impl_->http.listen_after_bind(); });
  // A stop() that came before the listening loop could leave join() waiting.
  while (!impl_->http.is_running())
    std::this_thread::yield();
}

RawServer::~RawServer() {
  // Ends listen_after_bind(), so that the join below returns; a thread still joinable at its
  // destruction would end the process.
  impl_->http.stop();
  impl_->thread.join();
}

std::string RawServer::Address() const {
  return "http://127.0.0.1:" + std::to_string(impl_->port) + "/config";
}

int RawServer::Requests() const {
  return impl_->requests;
}

}  // namespace egress::remoteconfig::testing
