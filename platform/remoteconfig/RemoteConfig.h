#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/remoteconfig/ConcurrentQueue.h"
#include "platform/remoteconfig/ConfigDocument.h"
#include "platform/remoteconfig/ConfigInfo.h"
#include "platform/remoteconfig/ConfigValue.h"
#include "platform/remoteconfig/HttpFetch.h"

namespace egress {
class App;
}

namespace egress::remoteconfig {

// The device's remote configuration: values the game registers as defaults, replaced by
// values fetched from a configuration server once they are activated.
//
// Reached with app.Service<RemoteConfig>(). The server's address is a device setting:
// $EGRESS_CONFIG_URL when the service starts, or SetAddress ("http://host:port/config").
// With no address every fetch fails at once with reason Error, and reads keep yielding
// the defaults.
//
// Every operation returns at once and finishes later: its continuation runs on the main
// thread at the PreUpdate point of a later frame (never inside the call, never on another
// thread). Requests to the server are made on one background thread; the frame never waits
// for it. Call everything from the main thread.
//
// A fetched document that cannot be used (not valid JSON, over the size or depth limits) is
// a failed fetch: the values fetched and active before stay as they were. A key whose value
// is not of its default's family is left out of a document that can: that key reads as its
// default, the others as fetched. A server that answers 429 throttles the device until
// the time its Retry-After gives (whole seconds; 60 when missing or unreadable; at most a
// day); fetches before then fail with reason Throttled without asking the server.
class RemoteConfig {
 public:
  static constexpr uint64_t StandardCacheExpirationSeconds = 12 * 60 * 60;
  static constexpr int StandardTimeoutMs = 5000;
  static constexpr int MinimumTimeoutMs = 100;
  static constexpr int MaximumTimeoutMs = 10000;
  static constexpr int64_t UnreadableRetryAfterSeconds = 60;
  static constexpr int64_t MaximumRetryAfterSeconds = 24 * 60 * 60;

  explicit RemoteConfig(App& app);
  ~RemoteConfig();
  RemoteConfig(const RemoteConfig&) = delete;
  RemoteConfig& operator=(const RemoteConfig&) = delete;

  // --- settings of the device ---
  // "" means no server. Fetches already on their way keep the address they started with.
  void SetAddress(std::string address) { address_ = std::move(address); }
  const std::string& Address() const { return address_; }
  // Time-out of one fetch: connecting, and receiving the whole answer (clamped to
  // MinimumTimeoutMs..MaximumTimeoutMs).
  void SetTimeoutMs(int milliseconds);
  void SetDefaultCacheExpirationSeconds(uint64_t seconds) { defaultExpiration_ = seconds; }
  void SetDocumentLimits(const DocumentLimits& limits) { limits_ = limits; }
  // The wall clock for fetch times, cache ages and throttling (tests move it).
  void SetClock(std::function<TimePoint()> now) { now_ = std::move(now); }

  // --- operations ---
  // Whether the service can work: Available, or why not (an address that cannot be used,
  // no background thread).
  void CheckDependencies(std::function<void(DependencyStatus)> done);
  // Replaces the defaults: what a key reads as until a fetched value is active.
  void SetDefaults(ConfigValues defaults, std::function<void()> done = {});
  // Fetches the server's values unless those of the latest successful fetch are younger
  // than cacheExpirationSeconds (0: always ask the server). The values fetched wait for
  // Activate.
  void Fetch(uint64_t cacheExpirationSeconds, std::function<void(const FetchResult&)> done);
  void Fetch(std::function<void(const FetchResult&)> done) {
    Fetch(defaultExpiration_, std::move(done));
  }
  // Makes the values of the latest successful fetch the active ones (at once; the
  // continuation follows). Yields true when that changed the active values, false when
  // there was nothing new.
  void Activate(std::function<void(bool changed)> done = {});
  // Fetches on their way end as Canceled (reason Unknown); their answers are dropped.
  void CancelFetches();
  // Blocks until every request sent has its answer waiting for the next frame, or until
  // `timeout` has passed; true when none is left unanswered. For harnesses that run
  // devices on a virtual clock, so that a fetch costs them no game time.
  bool WaitForAnswers(std::chrono::milliseconds timeout) const;

  // --- reads ---
  // The active value of the key, else its default, else a None value.
  ConfigValue GetValue(std::string_view key) const;
  double GetDouble(std::string_view key) const { return GetValue(key).AsDouble(); }
  int64_t GetLong(std::string_view key) const { return GetValue(key).AsLong(); }
  bool GetBool(std::string_view key) const { return GetValue(key).AsBool(); }
  ConfigInfo Info() const;
  uint64_t DefaultCacheExpirationSeconds() const { return defaultExpiration_; }
  int DefaultTimeoutMs() const { return timeoutMs_; }

 private:
  void Later(std::function<void()> fn) { ready_.push_back(std::move(fn)); }
  void DeliverFinished();
  void Finish(FetchReply reply);
  FetchResult Apply(const FetchReply& reply);
  FetchResult Fail(FailureReason reason, const std::string& message);
  void FailSoon(FailureReason reason, const std::string& message,
                std::function<void(const FetchResult&)> done);
  TimePoint ThrottleEnd(const std::string& retryAfter) const;
  bool EnsureWorker();
  void WorkerLoop();

  App& app_;
  int hookId_ = 0;
  std::string address_;
  int timeoutMs_ = StandardTimeoutMs;
  uint64_t defaultExpiration_ = StandardCacheExpirationSeconds;
  DocumentLimits limits_;
  std::function<TimePoint()> now_ = [] { return Clock::now(); };

  ConfigValues defaults_;
  ConfigValues fetched_;
  ConfigValues active_;
  bool fetchedWaiting_ = false;  // fetched_ holds values Activate has not taken yet

  FetchStatus lastOutcome_ = FetchStatus::NoFetchYet;
  FailureReason failureReason_ = FailureReason::None;
  std::string failureMessage_;
  TimePoint throttledUntil_{};
  TimePoint lastFetchTime_{};
  bool fetchedOnce_ = false;

  // Main thread only: continuations due at the next PreUpdate, and the fetches on their
  // way by id.
  std::vector<std::function<void()>> ready_;
  std::map<uint64_t, std::function<void(const FetchResult&)>> onTheirWay_;
  uint64_t lastFetchId_ = 0;

  // Shared with the fetch thread: requests one way (nothing = stop), answers the other.
  ConcurrentQueue<std::optional<FetchRequest>> requests_;
  ConcurrentQueue<FetchReply> replies_;
  std::atomic<bool> stopping_ = false;
  std::atomic<int> unanswered_ = 0;  // requests sent whose answers are not queued yet
  std::thread worker_;
};

}  // namespace egress::remoteconfig
