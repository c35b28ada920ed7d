// The shipped start menu as it comes up: on the first start, and after a game that left
// its player and a monster behind, a paused listener (an escape through the scanner), a
// room connection and a few stones spent.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/GameManager.h"
#include "enemies/AICharacterControl.h"
#include "net/tests/GameScenario.h"
#include "platform/audio/AudioSystem.h"
#include "platform/room/RoomService.h"
#include "player/SyncPlayer.h"
#include "ui/StartMenuUiHandler.h"

namespace egress::menu {
namespace {

using net::testing::GameScenario;

class StartMenu : public ::testing::Test {
 protected:
  GameScenario game;
  GameScenario::Device* d = nullptr;

  void SetUp() override {
    namespace fs = std::filesystem;
    fs::copy(fs::path(EGRESS_SOURCE_DIR) / "levels", game.Dir().path() / "levels",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    d = &game.AddDevice("a");
  }
  bool OpenMenu() {
    App::Scope scope(*d->app);
    if (!d->app->scenes().LoadScene("StartMenu")) return false;
    game.RunFor(0.2);
    return true;
  }
  int Stones() { return core::GameManager::Instance(*d->app)->junkNo; }
  // An object kept across scene changes that carries component T.
  template <class T>
  GameObject* Leftover(const char* name) {
    App::Scope scope(*d->app);
    GameObject* object = d->app->CreateObject(name);
    object->AddComponent<T>();
    d->app->DontDestroyOnLoad(object);
    return object;
  }
};

TEST_F(StartMenu, TheFirstStartFillsTheHandWithStones) {
  ASSERT_EQ(Stones(), 0);
  ASSERT_TRUE(OpenMenu());
  EXPECT_EQ(Stones(), StartMenuUiHandler::StonesInHand);
}

TEST_F(StartMenu, ComingBackFromAGameClearsWhatItLeftBehind) {
  ASSERT_TRUE(OpenMenu());
  {
    App::Scope scope(*d->app);
    ASSERT_TRUE(d->Room().ConnectUsingSettings());
  }
  ASSERT_TRUE(game.RunUntil([&] { return d->Room().IsConnected(); }, 5));
  Leftover<player::SyncPlayer>("PlayerAvatar");
  Leftover<enemies::AICharacterControl>("Bacteria");
  d->app->Service<AudioSystem>().SetListenerPaused(true);
  core::GameManager::Instance(*d->app)->junkNo = 3;

  ASSERT_TRUE(OpenMenu());
  EXPECT_FALSE(d->Room().IsConnected());
  EXPECT_FALSE(d->app->Service<AudioSystem>().listenerPaused());
  EXPECT_EQ(Stones(), StartMenuUiHandler::StonesInHand);
  EXPECT_TRUE(d->app->FindObjectsOfType<player::SyncPlayer>(true).empty());
  EXPECT_TRUE(d->app->FindObjectsOfType<enemies::AICharacterControl>(true).empty());
}

}  // namespace
}  // namespace egress::menu
