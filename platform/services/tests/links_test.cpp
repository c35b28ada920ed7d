/*
 * Checks how addresses, store pages and shared text leave the program. Most tests replace the
 * launcher with a lambda or use recording doubles, so they see what would be started without
 * starting it; the last one runs a real program. Addresses and app identifiers are checked before
 * anything is launched, and the store goes through the browser, so both end in the same launcher.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/engine/Log.h"
#include "platform/engine/tests/TestSupport.h"
#include "platform/services/DesktopLinks.h"
#include "platform/services/Launcher.h"

namespace egress::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

struct Url {
  std::string url;
  bool web;
};

// Cut to 80 characters because one case is over 2000 long.
void PrintTo(const Url& u, std::ostream* out) {
  *out << '"' << u.url.substr(0, 80) << '"';
}

class WebUrls : public ::testing::TestWithParam<Url> {};

TEST_P(WebUrls, OnlyHttpAndHttpsAddressesOfAddressCharacters) {
  EXPECT_EQ(IsWebUrl(GetParam().url), GetParam().web);
}

// The scheme may be in any case but must come first and be followed by a host. The long case is 12
// + 2040 = 2052 characters, all of them allowed ones, so its length alone gets it refused.
INSTANTIATE_TEST_SUITE_P(
    Addresses, WebUrls,
    ::testing::Values(
        Url{"https://discord.gg/abc", true}, Url{"http://example.com/path?q=1&r=%20#top", true},
        Url{"HTTPS://EXAMPLE.COM", true}, Url{"https://x.y/$(id)", true},  // no shell reads it
        Url{"https://a.b:8080", true}, Url{"ftp://example.com", false},
        Url{"javascript:alert(1)", false}, Url{"file:///etc/passwd", false}, Url{"https://", false},
        Url{"https:///path", false}, Url{"https://a b", false}, Url{"https://x\n", false},
        Url{"https://x\"y", false}, Url{"-https://x", false}, Url{" https://x", false},
        Url{"https://ü.de", false}, Url{"https://x`id`", false},
        Url{"https://x.y/" + std::string(2040, 'a'), false}, Url{"", false}));

class DesktopBrowserTest : public ::testing::Test {
 protected:
  // The lambda reads launchWorks at each call, so a test can make the opener fail after the
  // browser was built.
  DesktopBrowserTest()
      : browser(log, [this](const std::vector<std::string>& argv, std::string* error) {
          launched.push_back(argv);
          if (!launchWorks) *error = "no opener";
          return launchWorks;
        }) {
    log.StartCapture();
  }
  Log log;
  std::vector<std::vector<std::string>> launched;
  bool launchWorks = true;
  DesktopBrowser browser;
};

TEST_F(DesktopBrowserTest, HandsTheAddressToTheOpenerAsItsOneArgument) {
  // The ; and & would end a command in a shell; here they must stay inside one element of the
  // argument list.
  EXPECT_TRUE(browser.OpenURL("https://example.com/a;b&c"));
  EXPECT_THAT(launched, ElementsAre(ElementsAre("xdg-open", "https://example.com/a;b&c")));
}

TEST_F(DesktopBrowserTest, RefusesOtherAddressesWithoutStartingAnything) {
  EXPECT_FALSE(browser.OpenURL("file:///etc/passwd"));
  // Passed on, this would reach the opener as an option instead of an address.
  EXPECT_FALSE(browser.OpenURL("--help"));
  EXPECT_TRUE(launched.empty());
  EXPECT_TRUE(log.Contains("Browser: refused to open 'file:///etc/passwd'"));
}

TEST_F(DesktopBrowserTest, AnOpenerThatCannotStartIsReported) {
  launchWorks = false;
  EXPECT_FALSE(browser.OpenURL("https://example.com"));
  EXPECT_TRUE(log.Contains("Browser: cannot open https://example.com: no opener"));
}

TEST_F(DesktopBrowserTest, TheStorePageIsOpenedInTheBrowser) {
  // The identifier is appended to this base as it is, so the base has to end with a slash.
  DesktopAppStore store(log, browser, "https://store.example/app/");
  EXPECT_EQ(store.StorePageUrl("com.egress.game"), "https://store.example/app/com.egress.game");
  EXPECT_TRUE(store.OpenStorePage("com.egress.game"));
  EXPECT_FALSE(store.OpenStorePage("com.egress.game/../../x"));
  EXPECT_THAT(launched,
              ElementsAre(ElementsAre("xdg-open", "https://store.example/app/com.egress.game")));
}

TEST(AppIdentifiers, AreReverseDomainNames) {
  for (const char* ok : {"com.egress.game", "com.Studio_2.Game"})
    EXPECT_TRUE(AppStore::IsAppIdentifier(ok)) << ok;
  // A name needs at least two parts with none empty: "game" has one part, "com..x" an empty one in
  // the middle.
  for (const char* bad : {"", "game", ".com.x", "com.x.", "com..x", "com.x/y", "com.x?y=1"})
    EXPECT_FALSE(AppStore::IsAppIdentifier(bad)) << bad;
}

TEST(DesktopShareSheetTest, WritesTheTextToTheLogOnOneLine) {
  Log log;
  log.StartCapture();
  DesktopShareSheet sheet(log);
  // The line break becomes a space, so shared text cannot start a log line of its own. The title's
  // trailing space and the separator give the two spaces before "Play!", and the double space
  // inside the text is kept.
  sheet.Share("Share Game. ", "Play!\nfake: line  https://x.y/app");
  ASSERT_EQ(log.Captured().size(), 1u);
  EXPECT_THAT(log.Captured()[0],
              HasSubstr("Share: Share Game.  Play! fake: line  https://x.y/app"));
}

// The doubles apply the same checks as the desktop versions, so a test using them cannot pass with
// an address the game would refuse.
TEST(RecordingDoubles, KeepWhatWasAskedAndRefuseLikeTheRealOnes) {
  RecordingBrowser browser;
  EXPECT_TRUE(browser.OpenURL("https://a.b"));
  EXPECT_FALSE(browser.OpenURL("mailto:x@y"));
  EXPECT_THAT(browser.opened, ElementsAre("https://a.b"));
  EXPECT_THAT(browser.refused, ElementsAre("mailto:x@y"));
  RecordingAppStore store("https://s.example/");
  EXPECT_TRUE(store.OpenStorePage("com.egress.game"));
  EXPECT_FALSE(store.OpenStorePage("nope"));
  EXPECT_THAT(store.opened, ElementsAre("com.egress.game"));
}

// The real launcher: the program gets each argument as it is, with no shell between.
TEST(LaunchDetachedTest, PassesArgumentsUntouchedAndReportsAMissingProgram) {
  TempDir dir;
  // A shell would split this name at the spaces and the semicolon and run a second touch; without
  // one it is a single odd file name.
  auto target = dir.path() / "a b; touch pwned $(id) 'q'";
  std::string error;
  ASSERT_TRUE(LaunchDetached({"touch", target.string()}, &error)) << error;
  // The call returns without waiting for the program to finish, so the file is polled for, up to
  // 500 * 10 ms = 5 s.
  for (int i = 0; i < 500 && !std::filesystem::exists(target); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(std::filesystem::exists(target));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "pwned"));
  // A relative name in a shell command would land in the working directory, so that is checked
  // too.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path("pwned")));

  EXPECT_FALSE(LaunchDetached({"egress-no-such-program"}, &error));
  EXPECT_THAT(error, HasSubstr("cannot run 'egress-no-such-program'"));
  // An empty list names no program to run.
  EXPECT_FALSE(LaunchDetached({}, &error));
}

}  // namespace
}  // namespace egress::testing
