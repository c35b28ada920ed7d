/*
 * Checks that the rating prompt shows at most once in seven days, with the time of the last
 * showing kept in the preferences. The clock is a member in seconds that the tests move by hand.
 * They cover the edge of the week, a second app on the same data, an unreadable stored time and
 * one in the future.
 */
#include <gtest/gtest.h>

#include "platform/engine/tests/TestSupport.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/services/RatingPrompt.h"

namespace egress::testing {
namespace {

constexpr int64_t Day = 24 * 3600;

class RatingPromptTest : public ::testing::Test {
 protected:
  RatingPromptTest() : app(TestOptions(dir)) { app.log().StartCapture(); }
  TempDir dir;
  App app;
  int64_t now = 1767225600;
};

TEST_F(RatingPromptTest, ShowsAtMostOnceAWeek) {
  DesktopRatingPrompt prompt(app.log(), app.prefs(), [this] { return now; });
  int calls = 0;
  prompt.onShow = [&] { ++calls; };
  prompt.RequestPrompt();
  EXPECT_EQ(prompt.shownCount(), 1);
  now += 6 * Day;
  prompt.RequestPrompt();
  // Now 7 days less one second after the showing, still too early; the next second makes it
  // exactly 7 days, which is enough.
  now += Day - 1;
  prompt.RequestPrompt();
  EXPECT_EQ(prompt.shownCount(), 1);
  now += 1;
  prompt.RequestPrompt();
  EXPECT_EQ(prompt.shownCount(), 2);
  EXPECT_EQ(calls, 2);
}

TEST_F(RatingPromptTest, RemembersAcrossRunsOfTheGame) {
  // This prompt is gone at the end of the statement, so only the stored time can hold back the
  // later one.
  DesktopRatingPrompt(app.log(), app.prefs(), [this] { return now; }).RequestPrompt();
  App later(TestOptions(dir, "later"));  // the same data folder
  now += 3 * Day;
  DesktopRatingPrompt again(later.log(), later.prefs(), [this] { return now; });
  again.RequestPrompt();
  // The count covers showings by this object, not those of earlier runs.
  EXPECT_EQ(again.shownCount(), 0);
}

TEST_F(RatingPromptTest, AStoredValueThatIsNoTimeCountsAsNeverShown) {
  app.prefs().SaveString(DesktopRatingPrompt::ShownAtKey, "next tuesday",
                         DesktopRatingPrompt::StoreFile);
  DesktopRatingPrompt prompt(app.log(), app.prefs(), [this] { return now; });
  prompt.RequestPrompt();
  EXPECT_EQ(prompt.shownCount(), 1);
  EXPECT_TRUE(app.log().Contains("'next tuesday' is not a time"));
  // The bad value is replaced by the current time, so the next week counts from here.
  EXPECT_EQ(
      app.prefs().LoadString(DesktopRatingPrompt::ShownAtKey, "", DesktopRatingPrompt::StoreFile),
      std::to_string(now));
}

TEST_F(RatingPromptTest, AClockSetBackStartsTheWeekAgainInsteadOfShowing) {
  // Taken as it stands, this time would hold the prompt back for 30 + 7 days; instead the first
  // request restarts the week from now.
  app.prefs().SaveString(DesktopRatingPrompt::ShownAtKey, std::to_string(now + 30 * Day),
                         DesktopRatingPrompt::StoreFile);
  DesktopRatingPrompt prompt(app.log(), app.prefs(), [this] { return now; });
  prompt.RequestPrompt();
  EXPECT_EQ(prompt.shownCount(), 0);
  now += 7 * Day;
  prompt.RequestPrompt();
  EXPECT_EQ(prompt.shownCount(), 1);
}

}  // namespace
}  // namespace egress::testing
