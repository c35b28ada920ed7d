/*
 * Runs the config server on a real port and asks it over HTTP: what it serves, when it reads its
 * file again, what it logs, and how it turns away a client that asks too often. The fixture holds
 * the file, the clock and the log the server is given, so a test changes one of them and looks at
 * the next answer. The later tests cover start failures, stopping, and the command-line flags that
 * fill the options.
 */
#include "platform/remoteconfig/ConfigServer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <httplib.h>
#include <CLI/CLI.hpp>
#include <mutex>

#include "platform/engine/tests/TestSupport.h"
#include "platform/remoteconfig/ConfigServerFlags.h"

namespace egress::remoteconfig {
namespace {

using egress::testing::TempDir;
using ::testing::HasSubstr;

// A config server on a free 127.0.0.1 port over a file of the test, with its log lines
// and a clock the test moves.
class ConfigServerTest : public ::testing::Test {
 protected:
  // An empty `document` writes no file, which leaves the server to start over a missing one. A
  // rateLimit of 0 sets no limit.
  void Start(const std::string& document, int rateLimit = 0) {
    if (!document.empty()) dir.Write("config.json", document);
    ConfigServerOptions o;
    o.file = (dir.path() / "config.json").string();
    o.port = 0;
    o.rateLimit = rateLimit;
    // Low enough for a document of some 5000 bytes to be too large.
    o.maxFileBytes = 4096;
    // The server sees time pass only when the test moves `now`, so waits can be checked to the
    // second.
    o.clock = [this] { return now; };
    o.log = [this](const std::string& line) {
      // Requests are handled on server threads, so a line may arrive while the test reads them.
      std::lock_guard lock(logMutex);
      lines.push_back(line);
    };
    std::string error;
    server = ConfigServer::Start(o, error);
    ASSERT_TRUE(server) << error;
    client = std::make_unique<httplib::Client>("127.0.0.1", server->Port());
    client->set_connection_timeout(std::chrono::seconds(2));
    client->set_read_timeout(std::chrono::seconds(2));
  }
  httplib::Result Get(const std::string& path = "/config") { return client->Get(path); }
  std::vector<std::string> Lines() {
    // The list is copied under the lock, so the caller can walk it while new lines come in.
    std::lock_guard lock(logMutex);
    return lines;
  }

  // Members are destroyed from the last to the first: client and server go before the log, the
  // mutex and the clock that the server's callbacks reach through `this`.
  TempDir dir;
  std::chrono::steady_clock::time_point now{};
  std::mutex logMutex;
  std::vector<std::string> lines;
  std::unique_ptr<ConfigServer> server;
  std::unique_ptr<httplib::Client> client;
};

TEST_F(ConfigServerTest, ServesTheFileAtConfigOnly) {
  const std::string doc = R"({"values": {"MaxPlayers": 6}})";
  Start(doc);
  EXPECT_THAT(server->Address(), ::testing::StartsWith("http://127.0.0.1:"));
  auto res = Get();
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body, doc);
  EXPECT_EQ(res->get_header_value("Content-Type"), "application/json");
  EXPECT_EQ(res->get_header_value("Cache-Control"), "no-store");
  // Must not lead out of /config to another file. The 404 is not counted either, so the count
  // below stays at 1.
  auto other = Get("/config/../secrets");
  ASSERT_TRUE(other);
  EXPECT_EQ(other->status, 404);
  EXPECT_EQ(server->RequestCount(), 1u);
}

TEST_F(ConfigServerTest, ReadsTheFileAgainWhenItChanges) {
  Start(R"({"values": {"MaxPlayers": 6}})");
  ASSERT_EQ(Get()->body, R"({"values": {"MaxPlayers": 6}})");
  // Same size, written within the same tick of the file clock.
  dir.Write("config.json", R"({"values": {"MaxPlayers": 8}})");
  // 6 and 8 are one byte each, so neither size nor time need differ; the file is read again
  // because it was modified only just before the last look.
  EXPECT_EQ(Get()->body, R"({"values": {"MaxPlayers": 8}})");
  dir.Write("config.json", R"({"values": {}})");
  EXPECT_EQ(Get()->body, R"({"values": {}})");
}

TEST_F(ConfigServerTest, AMissingOrOversizedFileIsAnswered503) {
  Start("");
  auto res = Get();
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 503);
  // A second request against the same missing file, which must not add a second log line.
  Get();
  dir.Write("config.json", R"({"values": {}})");
  EXPECT_EQ(Get()->status, 200);
  // Takes the file from readable to too large, a new problem that gets its own line.
  dir.Write("config.json", R"({"values": {"A": ")" + std::string(5000, 'x') + "\"}}");
  EXPECT_EQ(Get()->status, 503);
  auto log = Lines();
  // One line per change, not one per request.
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [](const std::string& l) { return l.find("cannot be read") != l.npos; }),
            1);
  EXPECT_THAT(log.back(), HasSubstr("larger than 4096 bytes"));
}

// The operator's broken file is served as it stands (clients refuse it); the log says why.
TEST_F(ConfigServerTest, ServesABrokenDocumentAndLogsWhatIsWrong) {
  // The last closing brace is missing.
  Start(R"({"values": {"MaxPlayers": 6})");
  EXPECT_EQ(Get()->status, 200);
  EXPECT_EQ(Get()->body, R"({"values": {"MaxPlayers": 6})");
  auto log = Lines();
  ASSERT_FALSE(log.empty());
  EXPECT_THAT(log.back(), HasSubstr("clients will refuse it: document is not valid JSON"));
  // With the brace back, the next request reads the file again and logs that it loaded.
  dir.Write("config.json", R"({"values": {"MaxPlayers": 6}})");
  Get();
  EXPECT_THAT(Lines().back(), HasSubstr("loaded: 1 values"));
}

TEST_F(ConfigServerTest, AClientFetchingTooOftenGets429WithRetryAfter) {
  // Two fetches a minute: those at 0 s and 15 s fill the window and the one at 30 s is refused.
  // The first leaves the window at 60 s, hence a Retry-After of 30, and at 60 s the client is let
  // in again.
  Start(R"({"values": {}})", /*rateLimit=*/2);
  EXPECT_EQ(Get()->status, 200);
  now += std::chrono::seconds(15);
  EXPECT_EQ(Get()->status, 200);
  now += std::chrono::seconds(15);
  auto res = Get();
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 429);
  EXPECT_EQ(res->get_header_value("Retry-After"), "30");
  now += std::chrono::seconds(30);
  EXPECT_EQ(Get()->status, 200);
  // The refused request counts too: three answers of 200 and one of 429.
  EXPECT_EQ(server->RequestCount(), 4u);
}

TEST(ConfigServer, StartFailuresNameTheFault) {
  TempDir dir;
  std::string error;
  ConfigServerOptions o;
  o.port = 0;
  // No file has been named yet.
  EXPECT_FALSE(ConfigServer::Start(o, error));
  EXPECT_THAT(error, HasSubstr("no config file"));

  o.file = dir.Write("config.json", "{}").string();
  auto first = ConfigServer::Start(o, error);
  ASSERT_TRUE(first) << error;
  // Asks for the port that `first` still holds, so binding must fail and the error must name the
  // address and port.
  o.port = first->Port();
  EXPECT_FALSE(ConfigServer::Start(o, error));
  EXPECT_THAT(error, HasSubstr("127.0.0.1:" + std::to_string(first->Port())));

  o.port = 0;
  o.bind = "not an address";
  EXPECT_FALSE(ConfigServer::Start(o, error));
  EXPECT_THAT(error, HasSubstr("not an address"));
}

TEST(ConfigServer, StopsAtOnceAfterStart) {
  TempDir dir;
  ConfigServerOptions o;
  o.file = dir.Write("config.json", "{}").string();
  o.port = 0;
  std::string error;
  // Repeated because a stop that races with the starting thread would go wrong only now and then.
  for (int i = 0; i < 20; ++i) {
    auto server = ConfigServer::Start(o, error);
    ASSERT_TRUE(server) << error;
    server->Stop();
    // A second Stop() must do nothing, as must the destructor that follows it.
    server->Stop();
  }
}

TEST(ConfigServerFlags, ReadsTheFlagsAndChecksTheirRanges) {
  ConfigServerOptions o;
  CLI::App app;
  AddConfigServerFlags(app, o);
  // The `false` tells CLI11 that the text does not begin with a program name.
  app.parse(
      "--config-file /srv/egress/config.json --config-port 8080 --config-rate 6 "
      "--config-bind 0.0.0.0",
      false);
  EXPECT_EQ(o.file, "/srv/egress/config.json");
  EXPECT_EQ(o.port, 8080);
  EXPECT_EQ(o.rateLimit, 6);
  EXPECT_EQ(o.bind, "0.0.0.0");

  // Each text breaks one range: a rate below zero, a rate above the highest allowed, and a port
  // above 65535.
  for (const char* bad : {"--config-rate -1", "--config-rate 601", "--config-port 70000"}) {
    SCOPED_TRACE(bad);
    // New options and a new parser for each row, so that nothing carries over from the one before.
    ConfigServerOptions fresh;
    CLI::App other;
    AddConfigServerFlags(other, fresh);
    EXPECT_THROW(other.parse(bad, false), CLI::ParseError);
  }
  ConfigServerOptions defaults;
  // Unless told otherwise the server listens on loopback only and sets no rate limit.
  EXPECT_EQ(defaults.bind, "127.0.0.1");
  EXPECT_EQ(defaults.rateLimit, 0);
}

}  // namespace
}  // namespace egress::remoteconfig
