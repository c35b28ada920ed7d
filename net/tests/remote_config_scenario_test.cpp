// Devices that get online access and the size of their rooms from a configuration server,
// as a phone does: the start menu fetches, the copy is checked, and the room the player
// gets follows it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "core/GameManager.h"
#include "core/PreferenceKeys.h"
#include "net/ConnectionHandler.h"
#include "net/tests/GameScenario.h"
#include "net/tests/GameStartLevel.h"
#include "platform/remoteconfig/RemoteConfig.h"
#include "platform/remoteconfig/tests/ConfigTestSupport.h"
#include "platform/ui/UiDriver.h"

namespace egress::net::testing {
namespace {

using remoteconfig::testing::ServedConfig;

// The test start menu with the remote configuration's initializer in it.
std::string StartMenuWithRemoteConfig() {
  std::string text = StartMenu;
  const std::string objects = R"("objects": [)";
  text.insert(text.find(objects) + objects.size(),
              R"({"name": "RemoteConfig", "components": [{"type": "RemoteConfigInitializer"}]},)");
  return text;
}

// One fresh install on a room server of its own, its configuration served over HTTP.
struct FreshPhone {
  GameScenario game;
  ServedConfig served;
  GameScenario::Device* device = nullptr;

  explicit FreshPhone(const std::string& document) : served(document) {
    game.Dir().Write("levels/build_list.json", BuildList);
    game.Dir().Write("levels/StartMenu.json", StartMenuWithRemoteConfig());
    game.Dir().Write("levels/Level0.json", Level0);
    game.Dir().Write("levels/templates/PlayerAvatar.json", Avatar);
    device = &game.AddDevice("phone", /*freshInstall=*/true);
    App::Scope scope(*device->app);
    device->app->Service<remoteconfig::RemoteConfig>().SetAddress(served.Address());
    EXPECT_TRUE(device->app->scenes().LoadScene("StartMenu"));
  }
  core::GameManager& Game() { return *core::GameManager::Instance(*device->app); }
  // Steps the room server and the phone, letting real time pass for the fetch, until the
  // fetched values are applied (a few seconds of real time at most).
  bool Applied() {
    return game.RunUntilInRealTime([this] { return Game().IsRemoteConfigInitialized; });
  }
  // The way a player goes: name, level button, random room button; true once in the level.
  bool PlaysRandomRoom() {
    {
      App::Scope scope(*device->app);
      ConnectionHandler& menu = *device->app->FindObjectOfType<ConnectionHandler>();
      menu.InitConnection(false, "phone");
      menu.SetMap(Level0Number);
      menu.JoinRandomRoom();
    }
    return game.RunUntil(
        [&] {
          return device->Room().InRoom() && device->app->scenes().GetActiveScene().name == "Level0";
        },
        10);
  }
};

struct Served {
  const char* name;
  const char* document;
  int seats;  // of the room the phone plays in
};

// A room size the room server refuses (more than it takes, less than one, 0 for "the most
// it takes") is clamped before it is used, and one value of the wrong kind does not withhold
// the access switch: each phone plays online in a room of a size it can have.
TEST(RemoteConfigScenario, AFreshInstallPlaysOnlineInARoomOfASoundSize) {
  const Served rows[] = {
      {"as served", R"({"values": {"MaxPlayers": 6, "IsAccessible": true}})", 6},
      {"above the server's most", R"({"values": {"MaxPlayers": 40, "IsAccessible": true}})", 32},
      {"negative", R"({"values": {"MaxPlayers": -1, "IsAccessible": true}})", 1},
      {"zero", R"({"values": {"MaxPlayers": 0, "IsAccessible": true}})", 1},
      {"of the wrong kind", R"({"values": {"MaxPlayers": "six", "IsAccessible": true}})", 4},
  };
  for (const Served& row : rows) {
    SCOPED_TRACE(row.name);
    FreshPhone phone(row.document);
    ASSERT_TRUE(phone.Applied());
    EXPECT_TRUE(core::preferences::AccessGranted.Load(phone.device->app->prefs()));
    if (!phone.PlaysRandomRoom()) {
      ADD_FAILURE() << "never reached a room";
      continue;
    }
    EXPECT_FALSE(phone.device->Room().OfflineMode());
    EXPECT_EQ(phone.device->Room().CurrentRoom()->options.maxPlayers, row.seats);
  }
}

struct Install {
  const char* name;
  bool served;  // the device knows a configuration server, which allows online play
  bool online;  // the random room button leads to an online room, else to the offline game
};

// A fresh install with the levels as shipped: the start menu fetches the configuration
// itself, and the player's buttons lead online once the server allows it. Without a
// configuration address nothing is fetched, the built-in values serve and the same buttons
// start the offline game.
TEST(RemoteConfigScenario, AFreshInstallGoesOnlineThroughTheShippedStartMenu) {
  const Install rows[] = {{"configuration served", true, true},
                          {"no configuration address", false, false}};
  for (const Install& row : rows) {
    SCOPED_TRACE(row.name);
    GameScenario game;
    std::filesystem::copy(std::filesystem::path(EGRESS_SOURCE_DIR) / "levels",
                          game.Dir().path() / "levels",
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    ServedConfig served(R"({"values": {"IsAccessible": true, "MaxPlayers": 3}})");
    GameScenario::Device& phone = game.AddDevice("phone", /*freshInstall=*/true);
    App& app = *phone.app;
    core::GameManager* gm = nullptr;
    {
      App::Scope scope(app);
      app.Service<remoteconfig::RemoteConfig>().SetAddress(row.served ? served.Address() : "");
      ASSERT_TRUE(app.scenes().LoadScene("StartMenu"));
      gm = core::GameManager::Instance(app);
    }
    ASSERT_TRUE(game.RunUntilInRealTime([&] {
      return app.log().Contains("Remote data loaded and ready") ||
             app.log().Contains("Fetch encountered an error.");
    }));
    EXPECT_EQ(gm->IsRemoteConfigInitialized, row.served);
    EXPECT_EQ(gm->MaxPlayers(), row.served ? 3 : 4);
    EXPECT_EQ(core::preferences::AccessGranted.Load(app.prefs()), row.served);
    EXPECT_EQ(served.Requests(), row.served ? 1u : 0u);

    // The player's way: the online button, a name, the level button, the random room.
    ui::UiDriver ui(app);
    const std::function<ui::DriverResult()> steps[] = {
        [&] { return ui.Click("Menu/Canvas/StartPanel/OnlineButton"); },
        [&] { return ui.Enter("Menu/Canvas/EnterNamePanel/NameInput", "phone"); },
        [&] { return ui.Click("Menu/Canvas/EnterNamePanel/ConfirmButton"); },
        [&] { return ui.Click("Menu/Canvas/MPPanel/LevelsButton"); },
        [&] { return ui.Click("Menu/Canvas/LevelMenu/LevelPanel_1/Level_9"); },
        [&] { return ui.Click("Menu/Canvas/MPPanel/RandomRoomButton"); },
    };
    for (const auto& step : steps) {
      ui::DriverResult done = step();
      ASSERT_TRUE(done) << done.error;
      game.RunFor(0.5);
    }
    ASSERT_TRUE(game.RunUntil(
        [&] { return phone.Room().InRoom() && app.scenes().GetActiveScene().name == "Level0"; },
        20));
    EXPECT_EQ(phone.Room().OfflineMode(), !row.online);
    EXPECT_EQ(phone.Room().CurrentRoom()->name == "Offline", !row.online);
    if (row.online) {
      EXPECT_EQ(phone.Room().CurrentRoom()->options.maxPlayers, 3);
    }
  }
}

}  // namespace
}  // namespace egress::net::testing
