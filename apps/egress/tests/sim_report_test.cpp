// What a script reads of a run of the bots: the facts the printed summary gives.
#include "apps/egress/SimReport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/engine/tests/TestSupport.h"

namespace egress::commands {
namespace {

// The report a script reads holds what the summary says.
TEST(SimReport, TheJsonHoldsTheFactsOfTheSummary) {
  egress::testing::TempDir dir;
  bots::SimOptions o;
  o.players = 2;
  o.seconds = 25;
  o.countDownSeconds = 6;
  // Set before the run, as RunSimulation takes its options by the time it is called; the rest of
  // the test reads r and out.
  o.speed = 0;
  o.levelsDirectory = std::filesystem::path(EGRESS_SOURCE_DIR) / "bots/tests/levels";
  std::ostringstream out;
  bots::SimResult r = bots::RunSimulation(o, out);
  std::string error;
  // Fatal, since the parse below needs the written file; the text in error is printed if it fails.
  ASSERT_TRUE(WriteReport(dir.path() / "run.json", r, error)) << error;
  std::ifstream in(dir.path() / "run.json");
  nlohmann::json report = nlohmann::json::parse(in);
  EXPECT_EQ(report["ok"], r.ok());
  EXPECT_EQ(report["level"]["scene"], "Level0");
  EXPECT_EQ(report["level"]["number"], 9);
  EXPECT_EQ(report["remoteConfiguration"]["address"], r.configAddress);
  // Fatal too: the loop goes by the bots of the result, and an entry absent from the JSON would
  // have no keys to compare.
  ASSERT_EQ(report["bots"].size(), 2u);
  for (size_t i = 0; i < r.bots.size(); ++i) {
    const bots::BotReport& b = r.bots[i];
    // Const, so looking up a key cannot quietly add it as null.
    const nlohmann::json& j = report["bots"][i];
    SCOPED_TRACE(b.name);
    EXPECT_EQ(j["name"], b.name);
    EXPECT_EQ(j["online"], b.online);
    EXPECT_EQ(j["room"], b.room);
    EXPECT_EQ(j["levelReached"], b.levelReached);
    EXPECT_EQ(j["goalsReached"], b.goalsReached);
    // The tolerance admits a value rounded to one decimal: 12.34 written as 12.3 is 0.04 off.
    EXPECT_NEAR(j["metresWalked"].get<double>(), b.metresWalked, 0.05);
    EXPECT_EQ(j["errors"], b.errors);
    EXPECT_EQ(j["remoteConfiguration"], b.configuration);
    // Ends at "goal" without a space or full stop, so "1 goal" and "2 goals" both match.
    std::string line = b.name + ": online, room " + b.room + ", reached Level0, " +
                       std::to_string(b.goalsReached) + " goal";
    EXPECT_THAT(out.str(), ::testing::HasSubstr(line));
  }
  // The folder does not exist, so the write must fail and the error must name the path.
  EXPECT_FALSE(WriteReport("/nonexistent/run.json", r, error));
  EXPECT_THAT(error, ::testing::HasSubstr("/nonexistent/run.json"));
}

}  // namespace
}  // namespace egress::commands
