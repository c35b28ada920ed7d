// What a player who joins a running level sees of the state the room reached before it
// came: the key kinds already taken are gone from its level, the others are still there.
#include <gtest/gtest.h>

#include <string>

#include "core/GameManager.h"
#include "net/ConnectionHandler.h"
#include "net/tests/GameScenario.h"
#include "net/tests/GameStartLevel.h"
#include "world/ReferenceHolder.h"

namespace egress::net::testing {
namespace {

// "Level0" with a red and a blue key lying in it.
std::string LevelWithKeys() {
  std::string level = Level0;
  const std::string objects = R"("objects": [)";
  level.insert(level.find(objects) + objects.size(), R"(
  {"name": "RedKeyItem", "components": [{"type": "KeyType", "key": "RedKey"}]},
  {"name": "BlueKeyItem", "components": [{"type": "KeyType", "key": "BlueKey"}]},)");
  return level;
}

class JoinState : public ::testing::Test {
 protected:
  GameScenario game;

  void SetUp() override {
    game.Dir().Write("levels/build_list.json", BuildList);
    game.Dir().Write("levels/StartMenu.json", StartMenu);
    game.Dir().Write("levels/Level0.json", LevelWithKeys());
    game.Dir().Write("levels/templates/PlayerAvatar.json", Avatar);
  }
  GameScenario::Device& JoinRandom(const std::string& name) {
    GameScenario::Device& d = game.AddDevice(name);
    App::Scope scope(*d.app);
    EXPECT_TRUE(d.app->scenes().LoadScene("StartMenu"));
    auto* menu = d.app->FindObjectOfType<ConnectionHandler>();
    menu->InitConnection(false, name);
    menu->SetMap(Level0Number);
    menu->JoinRandomRoom();
    return d;
  }
  static bool InLevel(GameScenario::Device& d) {
    App::Scope scope(*d.app);
    auto* holder = core::GameManager::Instance()->ReferenceHolder.Get();
    return d.Room().InRoom() && holder && holder->character;
  }
  static bool Shown(GameScenario::Device& d, const std::string& key) {
    GameObject* item = d.app->Find(key + "Item");
    return item && item->activeInHierarchy();
  }
};

TEST_F(JoinState, KeysTakenBeforeAPlayerJoinsAreGoneInItsLevel) {
  GameScenario::Device& first = JoinRandom("first");
  ASSERT_TRUE(game.RunUntil([&] { return InLevel(first); }));
  {
    App::Scope scope(*first.app);
    core::GameManager::Instance()->SetPropertyBool(true, "RedKey");  // the red key is taken
  }
  ASSERT_TRUE(game.RunUntil([&] { return !Shown(first, "RedKey"); }, 2));

  GameScenario::Device& late = JoinRandom("late");
  ASSERT_TRUE(game.RunUntil([&] { return InLevel(late); }));
  ASSERT_EQ(late.Room().CurrentRoom()->name, first.Room().CurrentRoom()->name);
  EXPECT_FALSE(Shown(late, "RedKey"));
  EXPECT_TRUE(Shown(late, "BlueKey"));
  EXPECT_TRUE(Shown(first, "BlueKey"));
}

}  // namespace
}  // namespace egress::net::testing
