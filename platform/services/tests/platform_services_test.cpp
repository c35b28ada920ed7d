/*
 * Checks the set of platform services as an app hands it out: which desktop versions are
 * installed, that their default data loads without complaint, that files in the levels folder take
 * precedence, and that a test can swap in recording doubles. The fixture holds one app on a
 * temporary folder and a reference to its services.
 */
#include <gtest/gtest.h>

#include "platform/engine/tests/TestSupport.h"
#include "platform/services/DesktopLinks.h"
#include "platform/services/FileAnalytics.h"
#include "platform/services/PlatformServices.h"

namespace egress::testing {
namespace {

class PlatformServicesTest : public ::testing::Test {
 protected:
  PlatformServicesTest() : app(TestOptions(dir)), services(app.Service<PlatformServices>()) {
    app.log().StartCapture();
  }
  TempDir dir;
  App app;
  // Refers to an object obtained from app, so it must be declared after app.
  PlatformServices& services;
};

TEST_F(PlatformServicesTest, TheDesktopOnesComeWithTheModulesOwnData) {
  // A cast of pointers gives null for a wrong type instead of throwing, so the check fails
  // normally and the test goes on.
  EXPECT_NE(dynamic_cast<FileAnalytics*>(&services.analytics()), nullptr);
  EXPECT_NE(dynamic_cast<DesktopBrowser*>(&services.browser()), nullptr);
  EXPECT_NE(dynamic_cast<DesktopShareSheet*>(&services.shareSheet()), nullptr);
  EXPECT_NE(dynamic_cast<DesktopRatingPrompt*>(&services.ratingPrompt()), nullptr);
  Localization& texts = services.localization();
  EXPECT_EQ(texts.currentLanguage(), "English");
  // A term without a text comes back unchanged, so any other result proves that the data file has
  // one.
  for (const char* term : {"GhostDesc", "EasyDesc", "NormalDesc", "HardDesc", "InsaneDesc",
                           "PlayTogether", "HintDoors", "StoneHint", "CoinDesc"})
    EXPECT_NE(texts.Get(term), term) << term << " has a text";
  EXPECT_TRUE(services.profanity().ContainsProfanity("you shit"));
  std::string page = services.appStore().StorePageUrl(app.device().Facts().identifier);
  // Searching backwards from position 0 can match only at the start, so this means "begins with".
  EXPECT_EQ(page.rfind("https://", 0), 0u);
  // "com.egress.game" is 15 characters long.
  EXPECT_EQ(page.substr(page.size() - 15), "com.egress.game");
  // The message is evaluated only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(app.log().Captured().empty()) << app.log().Captured().front();
}

TEST_F(PlatformServicesTest, AnalyticsWriteNothingInTestsUnlessAsked) {
  services.analytics().LogEvent("single_player");
  EXPECT_FALSE(std::filesystem::exists(app.DataDirectory() / FileAnalytics::FileName));
  // The cast is unchecked and relies on the default analytics still being installed.
  static_cast<FileAnalytics&>(services.analytics()).SetEnabled(true);
  services.analytics().LogEvent("single_player");
  EXPECT_TRUE(std::filesystem::exists(app.DataDirectory() / FileAnalytics::FileName));
}

TEST_F(PlatformServicesTest, DataFilesInTheLevelsFolderComeFirst) {
  // Written after the services were obtained but before their first use, so these files count only
  // because the data is read on demand.
  dir.Write("levels/localization.json",
            R"({"languages": ["English"], "terms": {"PlayTogether": {"English": "Mine"}}})");
  dir.Write("levels/profanity.txt", "darn\n");
  EXPECT_EQ(services.localization().Get("PlayTogether"), "Mine");
  EXPECT_TRUE(services.profanity().ContainsProfanity("Darn it"));
  EXPECT_FALSE(services.profanity().ContainsProfanity("shit")) << "instead of the default list";
}

TEST_F(PlatformServicesTest, ATestReplacesAServiceWithItsRecordingDouble) {
  // Use takes ownership and returns a reference to the double, which stays usable for the checks
  // below.
  auto& events = services.Use(std::make_unique<RecordingAnalytics>(app.log()));
  auto& browser = services.Use(std::make_unique<RecordingBrowser>());
  auto& prompt = services.Use(std::make_unique<RecordingRatingPrompt>());
  auto& sheet = services.Use(std::make_unique<RecordingShareSheet>());
  // Asking the app again, instead of using the reference at hand, shows that other callers get the
  // doubles too.
  app.Service<PlatformServices>().analytics().LogEvent("map", "level", 3);
  app.Service<PlatformServices>().browser().OpenURL("https://example.com");
  app.Service<PlatformServices>().ratingPrompt().RequestPrompt();
  app.Service<PlatformServices>().shareSheet().Share("Share Game. ", "text");
  ASSERT_EQ(events.events.size(), 1u);
  EXPECT_EQ(events.events[0].parameters[0].second, 3);
  EXPECT_EQ(browser.opened.size(), 1u);
  EXPECT_EQ(prompt.requests, 1);
  EXPECT_EQ(sheet.shared.size(), 1u);
}

}  // namespace
}  // namespace egress::testing
