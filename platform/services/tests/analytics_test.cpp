/*
 * Checks which names analytics accept for events and parameters, and how events are kept: in
 * memory by the recording double, on disk as JSON lines by the file version. The file tests share
 * a fixture whose clock returns a plain member, so a test moves time by changing a number. Writing
 * starts switched off, so a test that expects output calls SetEnabled(true) before it logs.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/engine/Log.h"
#include "platform/engine/tests/TestSupport.h"
#include "platform/services/FileAnalytics.h"

namespace egress::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Each line is parsed alone, so a record spread over two lines throws and fails the test. A file
// that cannot be opened gives an empty list.
std::vector<nlohmann::json> Lines(const std::filesystem::path& file) {
  std::vector<nlohmann::json> lines;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line))
    lines.push_back(nlohmann::json::parse(line));
  return lines;
}

struct Name {
  const char* name;
  bool valid;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Name.
void PrintTo(const Name& n, std::ostream* out) {
  *out << '"' << n.name << '"';
}

class EventNames : public ::testing::TestWithParam<Name> {};

TEST_P(EventNames, OnlyLettersDigitsAndUnderscoresStartingWithALetter) {
  Log log;
  log.StartCapture();
  RecordingAnalytics analytics(log);
  analytics.LogEvent(GetParam().name);
  // Here the name under test is the parameter's, beside a valid event name. A bad one must drop
  // the whole event, hence 0 kept and not 1.
  analytics.LogEvent("map", GetParam().name, 1);
  EXPECT_EQ(analytics.events.size(), GetParam().valid ? 2u : 0u);
  EXPECT_EQ(log.Contains("Analytics: refused the event"), !GetParam().valid);
}

// The two long names sit on either side of the length limit: 40 characters pass, 41 do not.
INSTANTIATE_TEST_SUITE_P(Names, EventNames,
                         ::testing::Values(Name{"map3", true}, Name{"single_player", true},
                                           Name{"PlayerNos", true},
                                           Name{"a234567890123456789012345678901234567890", true},
                                           Name{"", false}, Name{"3map", false},
                                           Name{"max ccu", false}, Name{"no-access", false},
                                           Name{"a2345678901234567890123456789012345678901", false},
                                           Name{"x\"}", false}));

TEST(RecordingAnalyticsTest, KeepsEventsWithTheirParameters) {
  Log log;
  RecordingAnalytics analytics(log);
  analytics.LogEvent("multi_player");
  analytics.LogEvent("PlayerNos", "NoOfPlayers", 3);
  EXPECT_THAT(analytics.events, ElementsAre(AnalyticsEvent{"multi_player", {}},
                                            AnalyticsEvent{"PlayerNos", {{"NoOfPlayers", 3}}}));
}

class FileAnalyticsTest : public ::testing::Test {
 protected:
  FileAnalyticsTest()
      : analytics(log, dir.path() / "data" / FileAnalytics::FileName, [&] { return now; }) {
    log.StartCapture();
  }
  TempDir dir;
  Log log;
  double now = 1767225600.25;
  // Declared last because its constructor uses log, dir and the clock, and members are built in
  // declaration order.
  FileAnalytics analytics;
};

TEST_F(FileAnalyticsTest, WritesNothingUntilSwitchedOn) {
  analytics.LogEvent("map1");
  EXPECT_FALSE(std::filesystem::exists(analytics.file()));
}

TEST_F(FileAnalyticsTest, AppendsOneJsonLinePerEvent) {
  analytics.SetEnabled(true);
  analytics.LogEvent("map3");
  now += 60;
  analytics.LogEvent("PlayerNos", {{"NoOfPlayers", 4}, {"Round", 2}});
  std::vector<nlohmann::json> lines = Lines(analytics.file());
  ASSERT_EQ(lines.size(), 2u);
  // Comparing the whole object also proves that an event without parameters gets no "parameters"
  // key.
  EXPECT_EQ(lines[0], nlohmann::json::parse(R"({"time": 1767225600.25, "event": "map3"})"));
  EXPECT_EQ(lines[1]["event"], "PlayerNos");
  EXPECT_EQ(lines[1]["time"], 1767225660.25);
  EXPECT_EQ(lines[1]["parameters"], nlohmann::json::parse(R"({"NoOfPlayers": 4, "Round": 2})"));
}

TEST_F(FileAnalyticsTest, AFileThatCannotBeWrittenIsReportedOnce) {
  // A plain file takes the folder's name, so nothing can be created below it.
  dir.Write("data", "a file where the folder should be");
  analytics.SetEnabled(true);
  analytics.LogEvent("map1");
  analytics.LogEvent("map2");
  EXPECT_THAT(log.Captured(), ElementsAre(HasSubstr("Analytics: cannot write")));
}

}  // namespace
}  // namespace egress::testing
