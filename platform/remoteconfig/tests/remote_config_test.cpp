/*
 * Runs the whole client against real servers on the loopback address: a fetch asks the server, the
 * answer waits for a frame, activation puts the fetched values in front of the readers, and keys
 * without one fall back to their defaults. The fixture owns one device and its wall clock, so
 * cache ages and throttle times move only when a test moves `now`, while network waits take real
 * time. Its helpers start a call and step the device until the continuation has come. Failures are
 * checked from three sides: the result, the info, and the values still served.
 */
#include "platform/remoteconfig/RemoteConfig.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "platform/remoteconfig/tests/ConfigTestSupport.h"

namespace egress::remoteconfig {
namespace {

using egress::testing::TempDir;
using egress::testing::TestOptions;
using ::testing::HasSubstr;
using testing::RawServer;
using testing::ServedConfig;
using testing::StepUntil;
using namespace std::chrono_literals;

// Built-in values of the kinds the game registers.
ConfigValues BuiltIns() {
  // An int, a bool and two floats, so that reads across kinds and clashes of kind can both be
  // tried.
  return {{"MaxPlayers", ConfigValue(int32_t(4))},
          {"IsAccessible", ConfigValue(false)},
          {"EnemySpeed", ConfigValue(6.0f)},
          {"PatrolSpeed", ConfigValue(2.0f)}};
}

// One device with the service, on a wall clock the test moves.
class RemoteConfigTest : public ::testing::Test {
 protected:
  // `config` refers to the service inside `app`, so the app has to be built first; the member
  // order below sees to that.
  RemoteConfigTest() : app(TestOptions(dir)), config(app.Service<RemoteConfig>()) {
    // Lets tests search the log with Contains().
    app.log().StartCapture();
    config.SetClock([this] { return now; });
    // Shorter than the 5 s StepUntil() waits, so a fetch that times out still reports within the
    // helper.
    config.SetTimeoutMs(2000);
    config.SetDefaults(BuiltIns());
  }

  // Fetches and steps the device until the continuation came (or a few seconds passed).
  FetchResult FetchNow(uint64_t cacheExpiration = 0) {
    // Stays empty until the continuation runs, which tells "no answer yet" from a failed one.
    std::optional<FetchResult> result;
    config.Fetch(cacheExpiration, [&](const FetchResult& r) { result = r; });
    EXPECT_TRUE(StepUntil(app, [&] { return result.has_value(); })) << "no fetch result";
    return result.value_or(FetchResult{TaskStatus::Canceled, "no result"});
  }
  DependencyStatus CheckNow() {
    std::optional<DependencyStatus> status;
    config.CheckDependencies([&](DependencyStatus s) { status = s; });
    EXPECT_TRUE(StepUntil(app, [&] { return status.has_value(); }));
    return status.value_or(DependencyStatus::UnavailableUnspecified);
  }
  bool ActivateNow() {
    // Empty means not answered yet, false means answered with no change.
    std::optional<bool> changed;
    config.Activate([&](bool c) { changed = c; });
    EXPECT_TRUE(StepUntil(app, [&] { return changed.has_value(); }));
    return changed.value_or(false);
  }
  // Shows that no fetched value has reached the readers: none of the documents served here sets
  // these three keys to just these values.
  void ExpectBuiltIns() {
    EXPECT_EQ(config.GetLong("MaxPlayers"), 4);
    EXPECT_FALSE(config.GetBool("IsAccessible"));
    EXPECT_EQ(config.GetDouble("EnemySpeed"), 6.0);
  }

  // The directory is declared before the app that works in it, and so outlives it.
  TempDir dir;
  App app;
  RemoteConfig& config;
  // Well away from the epoch, because a TimePoint{} in the info stands for "no such time".
  TimePoint now = Clock::from_time_t(1700000000);
};

TEST_F(RemoteConfigTest, ReadsDefaultsBeforeAnyFetch) {
  ExpectBuiltIns();
  EXPECT_EQ(config.GetDouble("PatrolSpeed"), 2.0);
  // Defaults convert like any value: the float 6.0 reads as the long 6, and the int 4 below as
  // 4.0.
  EXPECT_EQ(config.GetLong("EnemySpeed"), 6);
  EXPECT_EQ(config.GetDouble("MaxPlayers"), 4.0);
  // A key nobody registered reads as the type's zero.
  EXPECT_EQ(config.GetDouble("Missing"), 0.0);
  EXPECT_EQ(config.GetLong("Missing"), 0);
  EXPECT_FALSE(config.GetBool("Missing"));
  ConfigInfo info = config.Info();
  // Before a fetch the status says so, and both times are still the empty TimePoint.
  EXPECT_EQ(info.lastFetchStatus, FetchStatus::NoFetchYet);
  EXPECT_EQ(info.lastFetchTime, TimePoint{});
  EXPECT_EQ(info.throttledUntil, TimePoint{});
}

TEST_F(RemoteConfigTest, FetchThenActivateAppliesServerValues) {
  ServedConfig served(R"({"values": {"MaxPlayers": 6, "IsAccessible": true, "Motd": "hi"}})");
  config.SetAddress(served.Address());
  FetchResult result = FetchNow();
  ASSERT_TRUE(result.Succeeded()) << result.error;
  EXPECT_EQ(config.Info().lastFetchStatus, FetchStatus::Success);
  EXPECT_EQ(config.Info().failureReason, FailureReason::None);
  // Equal to the tick, since the test's clock stands still during the fetch.
  EXPECT_EQ(config.Info().lastFetchTime, now);
  // Fetched values wait for activation.
  ExpectBuiltIns();

  EXPECT_TRUE(ActivateNow());
  EXPECT_EQ(config.GetLong("MaxPlayers"), 6);
  EXPECT_EQ(config.GetDouble("MaxPlayers"), 6.0);
  EXPECT_TRUE(config.GetBool("IsAccessible"));
  // A key without a default can be read once the server sends it.
  EXPECT_EQ(config.GetValue("Motd"), ConfigValue("hi"));
  // Keys the server does not send keep their defaults.
  EXPECT_EQ(config.GetDouble("EnemySpeed"), 6.0);
  EXPECT_EQ(config.GetDouble("PatrolSpeed"), 2.0);

  EXPECT_FALSE(ActivateNow());  // nothing fetched since
  // Moves the clock so that the second fetch has a time of its own: the same document changes no
  // value, but it does renew the fetch time.
  now += 10s;
  ASSERT_TRUE(FetchNow().Succeeded());
  EXPECT_FALSE(ActivateNow());  // the same document again
  EXPECT_EQ(config.Info().lastFetchTime, now);

  served.Write(R"({"values": {"MaxPlayers": 8, "EnemySpeed": 7.5}})");
  // The new document replaces the old one whole instead of being merged into it, which is why
  // IsAccessible falls back below.
  ASSERT_TRUE(FetchNow().Succeeded());
  EXPECT_TRUE(ActivateNow());
  EXPECT_EQ(config.GetLong("MaxPlayers"), 8);
  EXPECT_EQ(config.GetDouble("EnemySpeed"), 7.5);
  EXPECT_FALSE(config.GetBool("IsAccessible"));  // no longer sent: the default again
  // One request for each of the three fetches: an expiration of 0 never serves from the cache.
  EXPECT_EQ(served.Requests(), 3u);
}

// A document the client must refuse, with a piece of the error expected in both the result and the
// log.
struct BadDocument {
  std::string name;
  std::string text;
  std::string errorFragment;
};

TEST_F(RemoteConfigTest, AnUnusableDocumentIsAFailureThatChangesNothing) {
  // These run under the service's own limits, so the large one needs 70000 characters to pass
  // 65536 bytes.
  const std::vector<BadDocument> rows = {
      {"not JSON", R"({"values": {"MaxPlayers": 6,)", "not valid JSON"},
      {"null value", R"({"values": {"MaxPlayers": null, "IsAccessible": true}})", "holds null"},
      {"no values", R"({"MaxPlayers": 6})", "no object \"values\""},
      {"too deep", R"({"values": {"A": )" + std::string(40, '[') + std::string(40, ']') + "}}",
       "nested deeper"},
      {"too large", R"({"values": {"A": ")" + std::string(70000, 'x') + "\"}}",
       "larger than 65536 bytes"},
  };
  ServedConfig served(R"({"values": {"MaxPlayers": 6}})");
  config.SetAddress(served.Address());
  // A good document is made active first, so that a failure has something to spoil: 6 instead of
  // the default 4.
  ASSERT_TRUE(FetchNow().Succeeded());
  ASSERT_TRUE(ActivateNow());
  const TimePoint goodFetch = now;
  for (const BadDocument& row : rows) {
    SCOPED_TRACE(row.name);
    // With the clock moved on, a failure that wrongly renewed the fetch time would show against
    // goodFetch.
    now += 1s;
    served.Write(row.text);
    FetchResult result = FetchNow();
    EXPECT_TRUE(result.Faulted());
    EXPECT_THAT(result.error, HasSubstr(row.errorFragment));
    EXPECT_TRUE(app.log().Contains(row.errorFragment));
    EXPECT_EQ(config.Info().lastFetchStatus, FetchStatus::Failure);
    EXPECT_EQ(config.Info().failureReason, FailureReason::Error);
    EXPECT_EQ(config.Info().lastFetchTime, goodFetch);
    // A failed fetch leaves nothing to activate, not even the keys in the document that were well
    // formed.
    EXPECT_FALSE(ActivateNow());
    EXPECT_EQ(config.GetLong("MaxPlayers"), 6);  // the values active before
    EXPECT_FALSE(config.GetBool("IsAccessible"));
  }
}

// A document with one value of the wrong kind, and the warning it must leave in the log.
struct Mismatch {
  std::string name;
  std::string text;
  std::string warning;
};

// One key of the wrong kind reads its default; the rest of the document serves.
TEST_F(RemoteConfigTest, AValueOfTheWrongKindLeavesOutThatKeyOnly) {
  // MaxPlayers must read 4 in all three rows: twice because its value is left out, and in the last
  // because the server sends the default's own number.
  const std::vector<Mismatch> rows = {
      {"string for a number",
       R"({"values": {"MaxPlayers": "six", "IsAccessible": true, "EnemySpeed": 7.5}})",
       "key \"MaxPlayers\" holds string \"six\" where its default is a number: its default "
       "serves"},
      {"bool for a number",
       R"({"values": {"MaxPlayers": true, "IsAccessible": true, "EnemySpeed": 7.5}})",
       "key \"MaxPlayers\" holds"},
      {"number for a bool",
       R"({"values": {"MaxPlayers": 4, "IsAccessible": 1, "EnemySpeed": 7.5}})",
       "key \"IsAccessible\" holds"},
  };
  ServedConfig served(R"({"values": {}})");
  config.SetAddress(served.Address());
  for (const Mismatch& row : rows) {
    SCOPED_TRACE(row.name);
    now += 1s;
    served.Write(row.text);
    FetchResult result = FetchNow();
    // A clash of kinds does not fail the fetch; it costs the one key and a warning.
    ASSERT_TRUE(result.Succeeded()) << result.error;
    EXPECT_TRUE(app.log().Contains(row.warning));
    // The answer is not checked, since it differs by row: the second row leaves the same two
    // values as the first and so changes nothing.
    ActivateNow();
    EXPECT_EQ(config.GetLong("MaxPlayers"), 4);
    // True is served in the first two rows; in the last the 1 is left out and the default false
    // shows.
    EXPECT_EQ(config.GetBool("IsAccessible"), row.name != "number for a bool");
    EXPECT_EQ(config.GetDouble("EnemySpeed"), 7.5);
  }
}

TEST_F(RemoteConfigTest, AMalformedFirstDocumentLeavesTheDefaults) {
  ServedConfig served(R"({"values": {"MaxPlayers": 6)");
  config.SetAddress(served.Address());
  EXPECT_TRUE(FetchNow().Faulted());
  EXPECT_FALSE(ActivateNow());
  ExpectBuiltIns();
  // The fetch time belongs to successful fetches, so it is still empty here.
  EXPECT_EQ(config.Info().lastFetchTime, TimePoint{});
}

TEST_F(RemoteConfigTest, ThrottledFetchesAskTheServerAgainOnlyAfterTheTime) {
  ConfigServerOptions options;
  // The first fetch uses up the minute's allowance, and the second is answered with 429.
  options.rateLimit = 1;
  ServedConfig served(R"({"values": {"MaxPlayers": 6}})", options);
  config.SetAddress(served.Address());
  ASSERT_TRUE(FetchNow().Succeeded());
  ASSERT_TRUE(ActivateNow());
  served.Write(R"({"values": {"MaxPlayers": 9}})");

  // This moves the device's clock and not the server's, so the wait is checked below as a range
  // and not as an exact number.
  now += 5s;
  FetchResult throttled = FetchNow();
  EXPECT_TRUE(throttled.Faulted());
  ConfigInfo info = config.Info();
  EXPECT_EQ(info.lastFetchStatus, FetchStatus::Failure);
  EXPECT_EQ(info.failureReason, FailureReason::Throttled);
  // The server's window is a minute long: it asks for at most 60 s.
  EXPECT_GT(info.throttledUntil, now);
  EXPECT_LE(info.throttledUntil, now + 60s);
  EXPECT_THAT(throttled.error, HasSubstr(FormatTime(info.throttledUntil)));
  EXPECT_FALSE(ActivateNow());
  EXPECT_EQ(config.GetLong("MaxPlayers"), 6);
  // The refusal came from the server itself, so it counts as the second request.
  EXPECT_EQ(served.Requests(), 2u);

  // Before that time the answer comes in the next frame without a request.
  now = info.throttledUntil - 1s;
  std::optional<FetchResult> early;
  config.Fetch(0, [&](const FetchResult& r) { early = r; });
  // A single step, not StepUntil(), since the answer is due in the very next frame.
  app.Step(1.0 / 60.0);
  ASSERT_TRUE(early);
  EXPECT_TRUE(early->Faulted());
  EXPECT_EQ(config.Info().failureReason, FailureReason::Throttled);
  // A fetch turned away on the device does not push the throttle time further out.
  EXPECT_EQ(config.Info().throttledUntil, info.throttledUntil);
  EXPECT_EQ(served.Requests(), 2u);
}

TEST_F(RemoteConfigTest, AfterTheThrottleTimeTheServerIsAskedAgain) {
  // The wait is 120 s. At 119 s the device refuses by itself and the count stays at 1; at exactly
  // 120 s it asks again, and the new 429 starts another 120 s from there.
  RawServer slowDown({429, "", "120"});
  config.SetAddress(slowDown.Address());
  EXPECT_TRUE(FetchNow().Faulted());
  EXPECT_EQ(config.Info().throttledUntil, now + 120s);
  now += 119s;
  EXPECT_TRUE(FetchNow().Faulted());
  EXPECT_EQ(slowDown.Requests(), 1);
  now += 1s;
  EXPECT_TRUE(FetchNow().Faulted());
  EXPECT_EQ(slowDown.Requests(), 2);
  EXPECT_EQ(config.Info().throttledUntil, now + 120s);
}

TEST_F(RemoteConfigTest, AnUnreadableRetryAfterCountsAsAMinuteAndALongOneAsADay) {
  // Empty, worded, negative and dated headers all count as 60 s. A plain 0 is taken as it is, so
  // the throttle ends at once, and a huge number is held at 24 h.
  const std::vector<std::pair<std::string, std::chrono::seconds>> rows = {
      {"", 60s}, {"soon", 60s},         {"-5", 60s}, {"Wed, 21 Oct 2015 07:28:00 GMT", 60s},
      {"0", 0s}, {"999999999999", 24h},
  };
  for (const auto& [header, wait] : rows) {
    SCOPED_TRACE("Retry-After: " + header);
    RawServer server({429, "", header});
    config.SetAddress(server.Address());
    // Longer than the 24 h cap; while still throttled the device would answer by itself and never
    // ask the new server.
    now += 48h;  // past any earlier throttle
    EXPECT_TRUE(FetchNow().Faulted());
    EXPECT_EQ(config.Info().failureReason, FailureReason::Throttled);
    EXPECT_EQ(config.Info().throttledUntil, now + wait);
  }
}

TEST_F(RemoteConfigTest, WithoutAnAddressFetchesFailAndDefaultsServe) {
  config.SetAddress("");
  // Having no address is a valid setup, unlike a malformed one: the service is available and only
  // its fetches fail.
  EXPECT_EQ(CheckNow(), DependencyStatus::Available);

  FetchResult result = FetchNow();
  EXPECT_TRUE(result.Faulted());
  EXPECT_THAT(result.error, HasSubstr("no configuration address"));
  EXPECT_EQ(config.Info().lastFetchStatus, FetchStatus::Failure);
  EXPECT_EQ(config.Info().failureReason, FailureReason::Error);
  EXPECT_FALSE(ActivateNow());
  ExpectBuiltIns();
}

TEST_F(RemoteConfigTest, AnAddressThatCannotBeUsedMakesTheServiceUnavailable) {
  config.SetAddress("https://config.example/config");
  // The check itself finds the bad address, before any fetch, and logs the parser's reason.
  EXPECT_EQ(CheckNow(), DependencyStatus::UnavailableInvalidAddress);
  EXPECT_TRUE(app.log().Contains("does not start with http://"));
  EXPECT_TRUE(FetchNow().Faulted());
  ExpectBuiltIns();
}

TEST_F(RemoteConfigTest, ServersThatDoNotAnswerWellAreErrors) {
  ServedConfig served(R"({"values": {"MaxPlayers": 6}})");
  // Turns /config into /configs, a path the server does not know.
  const std::string wrongPath = served.Address() + "s";
  RawServer failing({500, "oops", ""});
  // Starts to answer only after 2.5 s, well past the 1000 ms set below.
  RawServer slow({200, R"({"values": {"MaxPlayers": 6}})", "", /*delay=*/2.5});
  // A byte comes every 0.2 s, so no single read waits long enough to time out; the 29 bytes would
  // take about 5.8 s, and only a limit on the whole answer ends this.
  RawServer dripping({200, R"({"values": {"MaxPlayers": 6}})", "", 0, /*drip=*/0.2});
  std::string closedAddress;  // a port nobody listens on any more
  {
    // Lives just long enough to be given a port; leaving the block stops it, and the address then
    // leads nowhere.
    ServedConfig gone(R"({"values": {}})");
    closedAddress = gone.Address();
  }
  const std::vector<std::pair<std::string, std::string>> rows = {
      {closedAddress, "no answer from"},
      {wrongPath, "HTTP 404"},
      {failing.Address(), "HTTP 500"},
      {slow.Address(), "no answer from"},
      {dripping.Address(), "no whole answer within 1000 ms"},
  };
  config.SetTimeoutMs(1000);
  for (const auto& [address, fragment] : rows) {
    SCOPED_TRACE(address);
    config.SetAddress(address);
    FetchResult result = FetchNow();
    EXPECT_TRUE(result.Faulted());
    EXPECT_THAT(result.error, HasSubstr(fragment));
    EXPECT_EQ(config.Info().failureReason, FailureReason::Error);
    // The same text in both places, so a reader of the info alone learns the reason.
    EXPECT_EQ(config.Info().failureMessage, result.error) << "the info keeps why";
    ExpectBuiltIns();
  }
  // The same device then fetches from a good server, which shows that the failures left nothing
  // behind that blocks it.
  config.SetAddress(served.Address());
  ASSERT_TRUE(FetchNow().Succeeded());
  EXPECT_EQ(config.Info().failureMessage, "") << "a success leaves nothing to explain";
}

// A harness on a virtual clock waits out the network between two frames: the answer is
// then delivered by the very next frame, whatever its length.
TEST_F(RemoteConfigTest, WaitingForAnswersLeavesThemForTheNextFrame) {
  ServedConfig served(R"({"values": {"MaxPlayers": 6}})");
  RawServer slow({200, R"({"values": {"MaxPlayers": 7}})", "", /*delay=*/0.5});
  EXPECT_TRUE(config.WaitForAnswers(0ms)) << "nothing asked, nothing to wait for";
  config.SetAddress(served.Address());
  std::optional<FetchResult> result;
  config.Fetch(0, [&](const FetchResult& r) { result = r; });
  // Waits in real time without running a frame; true means that no answer is outstanding any more.
  ASSERT_TRUE(config.WaitForAnswers(3s));
  EXPECT_FALSE(result) << "the continuation waits for a frame";
  // A frame of no length delivers the answer, so delivery does not hang on device time.
  app.Step(0);
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->Succeeded()) << result->error;

  config.SetAddress(slow.Address());
  // Emptied so that the first result cannot be taken for the second.
  result.reset();
  config.Fetch(0, [&](const FetchResult& r) { result = r; });
  // Giving up the wait does not give up the fetch: the longer wait below still sees it answered.
  EXPECT_FALSE(config.WaitForAnswers(50ms)) << "the slow server has not answered yet";
  ASSERT_TRUE(config.WaitForAnswers(3s));
  app.Step(0);
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->Succeeded()) << result->error;
}

// Nothing runs inside a call or off the main thread: every continuation comes at a frame.
TEST_F(RemoteConfigTest, ContinuationsArriveOnlyDuringAFrameOnTheMainThread) {
  ServedConfig served(R"({"values": {"MaxPlayers": 6}})");
  config.SetAddress(served.Address());
  const auto mainThread = std::this_thread::get_id();
  std::vector<std::string> calls;
  // Each continuation passes through here, which checks that it runs on the main thread, inside a
  // frame and with its own app current, and then records the order.
  auto note = [&](const std::string& what) {
    EXPECT_EQ(std::this_thread::get_id(), mainThread) << what;
    EXPECT_TRUE(app.InFrame()) << what;
    EXPECT_EQ(App::Current(), &app) << what;
    calls.push_back(what);
  };
  config.CheckDependencies([&](DependencyStatus) { note("ready"); });
  config.SetDefaults(BuiltIns(), [&] { note("defaults"); });
  config.Fetch(0, [&](const FetchResult&) { note("fetch"); });
  // The server answers while no frame runs; the answer waits for one.
  const auto deadline = std::chrono::steady_clock::now() + 3s;
  while (served.Requests() == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(1ms);
  ASSERT_EQ(served.Requests(), 1u);
  // The request has been counted, but its answer may still be on its way; this leaves time for it
  // to arrive while no frame runs.
  std::this_thread::sleep_for(200ms);
  EXPECT_TRUE(calls.empty());
  // The info follows the frames too: even an answer that has come in stays Pending until one runs.
  EXPECT_EQ(config.Info().lastFetchStatus, FetchStatus::Pending);

  ASSERT_TRUE(StepUntil(app, [&] { return calls.size() == 3; }));
  // They come in the order of the calls, though only the fetch had to wait for the network.
  EXPECT_THAT(calls, ::testing::ElementsAre("ready", "defaults", "fetch"));
  config.Activate([&](bool) { note("activate"); });
  // Activate() has returned without calling back; the step below does that.
  EXPECT_EQ(calls.size(), 3u);
  app.Step(1.0 / 60.0);
  EXPECT_EQ(calls.size(), 4u);
}

TEST_F(RemoteConfigTest, ACacheYoungerThanTheExpirationServesWithoutARequest) {
  ServedConfig served(R"({"values": {"MaxPlayers": 6}})");
  config.SetAddress(served.Address());
  // The cache age decides each step: nothing cached asks the server, 3599 s is young enough, and
  // exactly 3600 s is not. An expiration of 0 asks whatever the age.
  EXPECT_TRUE(FetchNow(3600).Succeeded());  // nothing cached yet
  EXPECT_EQ(served.Requests(), 1u);
  now += 3599s;
  EXPECT_TRUE(FetchNow(3600).Succeeded());
  EXPECT_EQ(served.Requests(), 1u);
  EXPECT_TRUE(ActivateNow());  // the cached fetch is still there to activate
  EXPECT_TRUE(FetchNow(0).Succeeded());
  EXPECT_EQ(served.Requests(), 2u);
  now += 3600s;
  EXPECT_TRUE(FetchNow(3600).Succeeded());
  EXPECT_EQ(served.Requests(), 3u);
  // A clock set back does not make the cache young again.
  now -= 24h;
  // The cache now seems to come from the future: its age is minus 24 h, which a plain "less than
  // 3600 s" would take for young.
  EXPECT_TRUE(FetchNow(3600).Succeeded());
  EXPECT_EQ(served.Requests(), 4u);
}

TEST_F(RemoteConfigTest, ACancelledFetchEndsCanceledAndItsAnswerIsDropped) {
  RawServer slow({200, R"({"values": {"MaxPlayers": 6}})", "", /*delay=*/0.3});
  config.SetAddress(slow.Address());
  std::vector<TaskStatus> results;
  config.Fetch(0, [&](const FetchResult& r) { results.push_back(r.status); });
  EXPECT_EQ(config.Info().lastFetchStatus, FetchStatus::Pending);
  // Cancelled before a frame has run, while the server is still in its 0.3 s delay.
  config.CancelFetches();
  // The continuation of a cancelled fetch is still called, and like the others it needs a frame.
  ASSERT_TRUE(StepUntil(app, [&] { return !results.empty(); }));
  EXPECT_EQ(results[0], TaskStatus::Canceled);
  EXPECT_EQ(config.Info().lastFetchStatus, FetchStatus::Failure);
  // Unknown sets a cancelled fetch apart from an Error and from Throttled.
  EXPECT_EQ(config.Info().failureReason, FailureReason::Unknown);

  // The answer still comes and is dropped; a later fetch is served as usual.
  FetchResult next = FetchNow();
  EXPECT_TRUE(next.Succeeded()) << next.error;
  // Still one entry: the late answer to the cancelled fetch did not call its continuation a second
  // time.
  EXPECT_EQ(results.size(), 1u);
  // Cancelling did not take back the first request, so the server has seen both.
  EXPECT_EQ(slow.Requests(), 2);
  EXPECT_TRUE(ActivateNow());
  EXPECT_EQ(config.GetLong("MaxPlayers"), 6);
}

TEST_F(RemoteConfigTest, TheInfoSaysPendingWhileAnotherFetchIsOnItsWay) {
  RawServer slow({200, R"({"values": {"MaxPlayers": 6}})", "", /*delay=*/0.2});
  config.SetAddress(slow.Address());
  std::optional<FetchStatus> seenByFirst;
  int done = 0;
  config.Fetch(0, [&](const FetchResult&) {
    // Read inside the first continuation, the one moment when one fetch is done and the other
    // still open.
    seenByFirst = config.Info().lastFetchStatus;
    ++done;
  });
  config.Fetch(0, [&](const FetchResult&) { ++done; });
  ASSERT_TRUE(StepUntil(app, [&] { return done == 2; }));
  // The first fetch had succeeded by then, but an open fetch outweighs the result of a finished
  // one.
  EXPECT_EQ(seenByFirst, FetchStatus::Pending);
  EXPECT_EQ(config.Info().lastFetchStatus, FetchStatus::Success);
}

TEST(RemoteConfig, ADeviceGoneWithAFetchOnItsWayDropsTheContinuation) {
  TempDir dir;
  RawServer slow({200, R"({"values": {}})", "", /*delay=*/0.3});
  // Declared outside the block, so it can still be read once the device is gone; the server
  // outlives the device as well.
  bool called = false;
  {
    App app(TestOptions(dir));
    auto& config = app.Service<RemoteConfig>();
    config.SetAddress(slow.Address());
    config.Fetch(0, [&](const FetchResult&) { called = true; });
    // One frame passes long before the 0.3 s are over, so the device is destroyed with the fetch
    // still open.
    app.Step(1.0 / 60.0);
  }
  EXPECT_FALSE(called);
}

TEST(RemoteConfig, TheAddressComesFromTheEnvironment) {
  TempDir dir;
  // Set before the app and its service exist, so it is in place whenever they read it; the 1
  // replaces a value the variable may already have.
  setenv("EGRESS_CONFIG_URL", "http://127.0.0.1:1/config", 1);
  App app(TestOptions(dir));
  EXPECT_EQ(app.Service<RemoteConfig>().Address(), "http://127.0.0.1:1/config");
  // The environment belongs to the whole process, so it is cleared for the tests that run after
  // this one.
  unsetenv("EGRESS_CONFIG_URL");
}

}  // namespace
}  // namespace egress::remoteconfig
