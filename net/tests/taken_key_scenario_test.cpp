// The shipped "CaveSystem": when the iron key is taken, the master removes the key object
// through the room service, so it is gone on every peer and for a player who joins later.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/GameManager.h"
#include "core/LevelTable.h"
#include "net/ConnectionHandler.h"
#include "net/tests/GameScenario.h"
#include "net/tests/GameStartLevel.h"
#include "platform/room/NetworkView.h"
#include "platform/ui/Text.h"
#include "world/KeyType.h"
#include "world/ReferenceHolder.h"

namespace egress::net::testing {
namespace {

constexpr const char* Key = "Marks/Key_Iron";

class TakenKey : public ::testing::Test {
 protected:
  GameScenario game;

  void SetUp() override {
    namespace fs = std::filesystem;
    // The order matters: the shipped levels are copied first, then the plain test menu replaces
    // the shipped start menu. Reversed, overwrite_existing would put the shipped one back.
    fs::copy(fs::path(EGRESS_SOURCE_DIR) / "levels", game.Dir().path() / "levels",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    game.Dir().Write("levels/StartMenu.json", StartMenu);
  }
  // A player of the private room "cave", which plays "CaveSystem".
  GameScenario::Device& Join(const std::string& name) {
    GameScenario::Device& d = game.AddDevice(name);
    App::Scope scope(*d.app);
    EXPECT_TRUE(d.app->scenes().LoadScene("StartMenu"));
    // Set before JoinPrivateRoom, and the same for each device, so that the first one opens the
    // room and the later ones land in it.
    d.app->Find("Menu/JoinName")->GetComponent<ui::Text>()->text = "cave";
    auto& menu = *d.app->FindObjectOfType<ConnectionHandler>();
    menu.InitConnection(false, name);
    menu.SetMap(core::LevelTable::Of(*d.app).LevelNumberOf("CaveSystem", 0));
    menu.JoinPrivateRoom();
    // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
    // returns a value.
    EXPECT_TRUE(game.RunUntil([&] { return InLevel(d); }, 10)) << name;
    return d;
  }
  // The level counts as reached once its scene is active and the holder has a character; the
  // holder is tested before it is dereferenced.
  static bool InLevel(GameScenario::Device& d) {
    App::Scope scope(*d.app);
    auto* holder = core::GameManager::Instance()->ReferenceHolder.Get();
    return d.Room().InRoom() && d.app->scenes().GetActiveScene().name == "CaveSystem" && holder &&
           holder->character;
  }
};

TEST_F(TakenKey, TheMasterRemovesTheKeyForEveryPeerAndForLaterJoiners) {
  GameScenario::Device& a = Join("a");
  Join("b");
  GameObject* key = a.app->Find(Key);
  ASSERT_NE(key, nullptr);
  auto* view = key->GetComponent<room::NetworkView>();
  ASSERT_NE(view, nullptr) << "a key every player sees carries a scene view";
  // Copied while the key still exists: once it is taken, key and view may dangle, so the checks
  // below use the number alone.
  int32_t keyView = view->ViewId();
  {
    App::Scope scope(*a.app);
    core::GameManager::Instance()->SetPropertyBool(true, "IronKey");  // a takes the key
  }
  // Lets the removal go round before c joins, so that c meets a room where the key is already
  // gone.
  game.RunFor(0.5);
  GameScenario::Device& c = Join("c");
  game.RunFor(0.5);
  for (size_t i = 0; i < game.Count(); ++i) {
    GameScenario::Device& d = game[i];
    // Passing true counts inactive objects too. The search covers every KeyType, so a second key
    // in this level would fail it.
    EXPECT_TRUE(d.app->FindObjectsOfType<world::KeyType>(true).empty())
        << d.name << " still has the iron key, shown or hidden";
    EXPECT_EQ(d.Room().FindView(keyView), nullptr) << d.name;
  }
  EXPECT_TRUE(a.Room().IsMasterClient());
  EXPECT_FALSE(c.app->log().Contains("which this device does not have"));
}

}  // namespace
}  // namespace egress::net::testing
