/*
 * Fetches configuration documents on one worker thread and does everything else on the thread that
 * runs the frame. Fetch settles what it can by itself (young cache, throttling, bad address) and
 * otherwise queues a request under an id; WorkerLoop turns it into a reply, which the PreUpdate
 * hook passes to Finish and Apply. A usable document lands in fetched_, and Activate copies it to
 * active_, which GetValue searches before defaults_. WorkerLoop touches just the two queues and
 * the two atomics, so the maps need no lock.
 */
#include "platform/remoteconfig/RemoteConfig.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "platform/engine/App.h"
#include "platform/remoteconfig/ConfigAddress.h"

namespace egress::remoteconfig {

namespace {

constexpr const char* LogPrefix = "RemoteConfig: ";
// 3,153,600,000 seconds. The cap keeps a huge expiration from overflowing the signed cast, or the
// comparison with a finer clock: in nanoseconds it is about 3.2e18, below the 64-bit limit of
// 9.2e18.
constexpr uint64_t MaximumCacheSeconds = uint64_t(100) * 365 * 24 * 60 * 60;

std::string AddressFromEnvironment() {
  const char* value = std::getenv("EGRESS_CONFIG_URL");
  // A std::string must not be built from the null that getenv gives for an unset variable.
  return value ? value : "";
}

}  // namespace

RemoteConfig::RemoteConfig(App& app) : app_(app), address_(AddressFromEnvironment()) {
  hookId_ = app_.AddHook(FramePhase::PreUpdate, [this] { DeliverFinished(); });
}

RemoteConfig::~RemoteConfig() {
  app_.RemoveHook(hookId_);
  // Set before the push, so that a running fetch can give up early and requests still queued are
  // not made; the empty request wakes a worker that is waiting in Wait.
  stopping_ = true;
  if (worker_.joinable()) {
    requests_.Push(std::nullopt);
    worker_.join();  // at most one fetch's time-out
  }
}

void RemoteConfig::SetTimeoutMs(int milliseconds) {
  timeoutMs_ = std::clamp(milliseconds, MinimumTimeoutMs, MaximumTimeoutMs);
}

void RemoteConfig::CheckDependencies(std::function<void(DependencyStatus)> done) {
  DependencyStatus status = DependencyStatus::Available;
  std::string error;
  // An empty address is not a fault here: the status is then Available, though Fetch will fail.
  if (!address_.empty() && !ParseConfigAddress(address_, error)) {
    app_.log().Warning(LogPrefix + error);
    status = DependencyStatus::UnavailableInvalidAddress;
  } else if (!EnsureWorker()) {
    status = DependencyStatus::UnavailableNoWorker;
  }
  Later([done = std::move(done), status] {
    if (done) done(status);
  });
}

void RemoteConfig::SetDefaults(ConfigValues defaults, std::function<void()> done) {
  defaults_ = std::move(defaults);
  Later([done = std::move(done)] {
    if (done) done();
  });
}

void RemoteConfig::Fetch(uint64_t cacheExpirationSeconds,
                         std::function<void(const FetchResult&)> done) {
  const TimePoint now = now_();
  const auto age = now - lastFetchTime_;
  const auto expiration = std::chrono::seconds(
      static_cast<int64_t>(std::min<uint64_t>(cacheExpirationSeconds, MaximumCacheSeconds)));
  // A clock set back makes the cache look older than it is, never younger.
  if (fetchedOnce_ && age >= TimePoint::duration::zero() && age < expiration) {
    // Young enough: the latest values serve, nobody is asked.
    lastOutcome_ = FetchStatus::Success;
    failureReason_ = FailureReason::None;
    Later([done = std::move(done)] {
      if (done) done(FetchResult{});
    });
    return;
  }
  if (now < throttledUntil_) {
    FailSoon(FailureReason::Throttled, "throttled until " + FormatTime(throttledUntil_),
             std::move(done));
    return;
  }
  if (address_.empty()) {
    FailSoon(FailureReason::Error, "no configuration address is set", std::move(done));
    return;
  }
  std::string error;
  auto address = ParseConfigAddress(address_, error);
  if (!address) {
    FailSoon(FailureReason::Error, error, std::move(done));
    return;
  }
  if (!EnsureWorker()) {
    FailSoon(FailureReason::Error, "the fetch thread could not start", std::move(done));
    return;
  }
  const uint64_t id = ++lastFetchId_;
  onTheirWay_[id] = std::move(done);
  // Counted before the push: the worker could otherwise answer and decrement first, and the count
  // would drop below zero.
  ++unanswered_;
  requests_.Push(FetchRequest{id, *address, timeoutMs_, limits_.maxBytes});
}

void RemoteConfig::Activate(std::function<void(bool)> done) {
  bool changed = false;
  if (fetchedWaiting_) {
    // Compares contents, so fetching and activating an identical document yields false.
    changed = fetched_ != active_;
    active_ = fetched_;
    fetchedWaiting_ = false;
  }
  Later([done = std::move(done), changed] {
    if (done) done(changed);
  });
}

void RemoteConfig::CancelFetches() {
  // Only the continuations end here. The worker still finishes its requests, which stay in
  // unanswered_ until then, and Finish drops the replies because their ids are gone.
  for (auto& [id, done] : onTheirWay_) {
    Later([done = std::move(done)] {
      if (done) done(FetchResult{TaskStatus::Canceled, "the fetch was cancelled"});
    });
  }
  if (!onTheirWay_.empty()) {
    lastOutcome_ = FetchStatus::Failure;
    failureReason_ = FailureReason::Unknown;
    failureMessage_ = "the fetch was cancelled";
  }
  onTheirWay_.clear();
}

bool RemoteConfig::WaitForAnswers(std::chrono::milliseconds timeout) const {
  const auto end = std::chrono::steady_clock::now() + timeout;
  // The worker decrements after queuing its reply, so zero means that every reply is ready for
  // DeliverFinished.
  while (unanswered_ > 0) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

ConfigValue RemoteConfig::GetValue(std::string_view key) const {
  // std::map<std::string, ...> has no heterogeneous lookup without a transparent compare.
  const std::string k(key);
  if (auto a = active_.find(k); a != active_.end()) return a->second;
  if (auto d = defaults_.find(k); d != defaults_.end()) return d->second;
  return {};
}

ConfigInfo RemoteConfig::Info() const {
  ConfigInfo info;
  info.lastFetchStatus = onTheirWay_.empty() ? lastOutcome_ : FetchStatus::Pending;
  info.failureReason = failureReason_;
  info.failureMessage = lastOutcome_ == FetchStatus::Failure ? failureMessage_ : "";
  info.throttledUntil = throttledUntil_;
  info.lastFetchTime = lastFetchTime_;
  return info;
}

void RemoteConfig::DeliverFinished() {
  // Continuations queued while these run wait for the next frame.
  std::vector<std::function<void()>> due;
  // The swap also protects the loop: a continuation may call Later, and growing the vector being
  // walked would invalidate its iterators.
  due.swap(ready_);
  for (auto& fn : due)
    fn();
  for (FetchReply& reply : replies_.TakeAll())
    Finish(std::move(reply));
}

void RemoteConfig::Finish(FetchReply reply) {
  auto it = onTheirWay_.find(reply.id);
  if (it == onTheirWay_.end()) return;  // cancelled
  auto done = std::move(it->second);
  // Erased before the continuation runs, since that may itself call Fetch or CancelFetches and
  // change the map. Apply also comes first, so the continuation can activate the new values at
  // once.
  onTheirWay_.erase(it);
  FetchResult result = Apply(reply);
  if (done) done(result);
}

FetchResult RemoteConfig::Apply(const FetchReply& reply) {
  if (reply.httpStatus == 429) {
    throttledUntil_ = ThrottleEnd(reply.retryAfter);
    return Fail(FailureReason::Throttled,
                "the server asked to wait until " + FormatTime(throttledUntil_));
  }
  if (reply.httpStatus == 0) return Fail(FailureReason::Error, reply.error);
  if (reply.httpStatus != 200)
    return Fail(FailureReason::Error,
                "the server answered HTTP " + std::to_string(reply.httpStatus));
  std::string error;
  auto values = ParseDocument(reply.body, error, limits_);
  if (!values) return Fail(FailureReason::Error, "unusable document: " + error);
  // Matches against the defaults set at this moment. Nothing was stored up to here, so an unusable
  // document leaves fetched_ and its age untouched.
  for (const std::string& problem : LeaveOutMismatches(*values, defaults_))
    app_.log().Warning(LogPrefix + problem + ": its default serves");
  fetched_ = std::move(*values);
  fetchedWaiting_ = true;
  fetchedOnce_ = true;
  lastFetchTime_ = now_();
  lastOutcome_ = FetchStatus::Success;
  failureReason_ = FailureReason::None;
  return FetchResult{};
}

FetchResult RemoteConfig::Fail(FailureReason reason, const std::string& message) {
  lastOutcome_ = FetchStatus::Failure;
  failureReason_ = reason;
  failureMessage_ = message;
  app_.log().Warning(std::string(LogPrefix) + "fetch failed: " + message);
  return FetchResult{TaskStatus::Faulted, message};
}

// The failure shows in Info at once; only the continuation waits for a later frame.
void RemoteConfig::FailSoon(FailureReason reason, const std::string& message,
                            std::function<void(const FetchResult&)> done) {
  FetchResult result = Fail(reason, message);
  Later([done = std::move(done), result] {
    if (done) done(result);
  });
}

TimePoint RemoteConfig::ThrottleEnd(const std::string& retryAfter) const {
  int64_t seconds = UnreadableRetryAfterSeconds;
  int64_t parsed = 0;
  const char* end = retryAfter.data() + retryAfter.size();
  auto [stop, ec] = std::from_chars(retryAfter.data(), end, parsed);
  // "120" gives 120 seconds and "999999" is held to 86400. "", "-5", "1.5", an HTTP date and a
  // number too big for 64 bits give 60.
  if (!retryAfter.empty() && ec == std::errc() && stop == end && parsed >= 0)
    seconds = std::min(parsed, MaximumRetryAfterSeconds);
  return now_() + std::chrono::seconds(seconds);
}

bool RemoteConfig::EnsureWorker() {
  // The thread starts with the first call that needs it; after a failed start the next call tries
  // again.
  if (worker_.joinable()) return true;
  try {
    worker_ = std::thread([this] { WorkerLoop(); });
  } catch (const std::system_error& e) {
    app_.log().Error(std::string(LogPrefix) + "cannot start the fetch thread: " + e.what());
    return false;
  }
  return true;
}

void RemoteConfig::WorkerLoop() {
  for (;;) {
    std::optional<FetchRequest> request = requests_.Wait();
    if (!request || stopping_) return;
    replies_.Push(FetchDocument(*request, stopping_));
    --unanswered_;
  }
}

}  // namespace egress::remoteconfig
