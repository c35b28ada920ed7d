// The start menu as shipped offers a first-timer the tutorial from its online button (with
// the remote tutorial switch on), and the offer's buttons start the tutorial's offline
// ghost game or go back.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/GameManager.h"
#include "core/PreferenceKeys.h"
#include "net/tests/GameScenario.h"
#include "platform/remoteconfig/RemoteConfig.h"
#include "platform/remoteconfig/tests/ConfigTestSupport.h"
#include "platform/ui/UiDriver.h"
#include "world/ReferenceHolder.h"

namespace egress::net::testing {
namespace {

using remoteconfig::testing::ServedConfig;

// A fresh install with the shipped levels, its configuration served with the tutorial
// switch as given, in its start menu once the fetched values are applied.
struct Phone {
  GameScenario game;
  ServedConfig served;
  GameScenario::Device* device = nullptr;

  Phone(bool tutorialSwitch, bool tutorialClosed)
      : served(std::string(R"({"values": {"IsAccessible": true, "EnableTutorial": )") +
               (tutorialSwitch ? "true" : "false") + "}}") {
    std::filesystem::copy(std::filesystem::path(EGRESS_SOURCE_DIR) / "levels",
                          game.Dir().path() / "levels",
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    device = &game.AddDevice("phone", /*freshInstall=*/true);
    App::Scope scope(*device->app);
    core::preferences::TutorialClosed.Save(device->app->prefs(), tutorialClosed);
    device->app->Service<remoteconfig::RemoteConfig>().SetAddress(served.Address());
    EXPECT_TRUE(device->app->scenes().LoadScene("StartMenu"));
  }
  App& app() { return *device->app; }
  core::GameManager& Game() { return *core::GameManager::Instance(app()); }
  bool Applied() {
    return game.RunUntilInRealTime([this] { return Game().IsRemoteConfigInitialized; });
  }
  bool Shown(const std::string& panel) {
    GameObject* o = app().Find("Menu/Canvas/" + panel);
    return o != nullptr && o->activeInHierarchy();
  }
  void Click(const std::string& path) {
    ui::UiDriver ui(app());
    ui::DriverResult done = ui.Click("Menu/Canvas/" + path);
    EXPECT_TRUE(done) << done.error;
    game.RunFor(0.5);
  }
  bool Flags() { return Game().tutorialMode && Game().IsOfflineMode && Game().ghostMode; }
};

// The offer's Tutorial button plays the tutorial's level offline, in the ghost mode, with
// the player's avatar in it.
TEST(TutorialOffer, AFirstTimerIsOfferedTheTutorialAndPlaysItOffline) {
  Phone phone(true, false);
  ASSERT_TRUE(phone.Applied());
  phone.Click("StartPanel/OnlineButton");
  EXPECT_TRUE(phone.Shown("TutorialDialog"));
  EXPECT_FALSE(phone.Shown("EnterNamePanel"));
  EXPECT_TRUE(phone.Flags());
  phone.Click("TutorialDialog/Box/TutorialButton");
  EXPECT_FALSE(phone.Shown("TutorialDialog"));
  GameScenario::Device& d = *phone.device;
  ASSERT_TRUE(phone.game.RunUntil([&] { return GameScenario::InLevel(d, "Tutorial"); }, 10));
  EXPECT_TRUE(d.Room().OfflineMode());
  EXPECT_TRUE(phone.Flags());
}

struct Offer {
  const char* name;
  bool tutorialSwitch, tutorialClosed;
  bool offered;
};

// No offer with the switch off or the tutorial closed: the name entry opens and nothing of
// the tutorial is set. The offer turned down goes back to the start panel, and the offline
// button then starts an ordinary game.
TEST(TutorialOffer, OnlyAFirstTimerWithTheSwitchOnIsOfferedItAndSkipGoesBack) {
  const Offer offers[] = {{"switch off", false, false, false},
                          {"tutorial closed", true, true, false},
                          {"skipped", true, false, true}};
  for (const Offer& o : offers) {
    SCOPED_TRACE(o.name);
    Phone phone(o.tutorialSwitch, o.tutorialClosed);
    ASSERT_TRUE(phone.Applied());
    phone.Click("StartPanel/OnlineButton");
    EXPECT_EQ(phone.Shown("TutorialDialog"), o.offered);
    EXPECT_EQ(phone.Shown("EnterNamePanel"), !o.offered);
    EXPECT_EQ(phone.Game().tutorialMode, o.offered);
    if (!o.offered) continue;
    phone.Click("TutorialDialog/Box/SkipButton");
    EXPECT_TRUE(phone.Shown("StartPanel"));
    EXPECT_FALSE(phone.Game().tutorialMode);
    EXPECT_FALSE(phone.Game().ghostMode);
    phone.Click("StartPanel/StartButton");
    GameScenario::Device& d = *phone.device;
    ASSERT_TRUE(phone.game.RunUntil(
        [&] { return d.Room().InRoom() && d.app->scenes().GetActiveScene().name != "StartMenu"; },
        10));
    EXPECT_NE(d.app->scenes().GetActiveScene().name, "Tutorial");
  }
}

}  // namespace
}  // namespace egress::net::testing
