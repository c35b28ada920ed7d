// The master loads the next level: what the level before made (the players' avatars, the
// master's shared objects, their buffered calls, the scene views it removed) leaves with
// it, on every peer and for a player who joins the next level later.
#include <gtest/gtest.h>

#include "core/GameManager.h"
#include "net/ConnectionHandler.h"
#include "net/tests/GameScenario.h"
#include "net/tests/GameStartLevel.h"
#include "platform/room/NetworkView.h"
#include "platform/ui/Text.h"
#include "world/AvatarNetworkLink.h"
#include "world/ReferenceHolder.h"

namespace egress::net::testing {
namespace {

constexpr const char* Levels = R"({"scenes": ["StartMenu", "Level0", "Poolrooms"]})";
constexpr const char* Menu = R"({"scene": "StartMenu", "objects": [
  {"name": "Menu", "components": [{"type": "ConnectionHandler", "loading": "Menu/Loading",
     "joinRoomNameTxt": "Menu/JoinName"}],
   "children": [{"name": "Loading", "active": false},
                {"name": "JoinName", "components": [{"type": "Text", "text": "crew"}]}]}
]})";
// The objects of a level: its registry, queue, avatar spawn, one shared object made by the
// master, and a door: a scene view the master may remove.
constexpr const char* LevelObjects = R"("objects": [
  {"name": "Registry", "components": [{"type": "ReferenceHolder",
    "SpawnAreas": ["Areas/Spawn"], "WaitingArea": "Areas/Spawn"}]},
  {"name": "Areas", "children": [{"name": "Spawn", "position": [0, 1, 0],
     "components": [{"type": "BoxCollider", "isTrigger": true, "size": [4, 2, 4]}]}]},
  {"name": "Queue", "components": [{"type": "NetworkView", "viewId": 1}, {"type": "QueueManager"}]},
  {"name": "Spawner", "components": [{"type": "AvatarSpawner", "avatarTemplate": "PlayerAvatar"}]},
  {"name": "Shared", "position": [3, 1, 3],
   "components": [{"type": "SceneHandler", "objsToInstantiate": ["Crate"]}]},
  {"name": "Readiness", "components": [{"type": "ReadyOnSceneLoaded"}]},
  {"name": "Door", "components": [{"type": "NetworkView", "viewId": 7}]}
]})";
constexpr const char* CrateTemplate = R"({"template": "Crate", "object": {"name": "Crate",
  "components": [{"type": "NetworkView"}]}})";

class LevelChange : public ::testing::Test {
 protected:
  GameScenario game;

  void SetUp() override {
    game.Dir().Write("levels/build_list.json", Levels);
    game.Dir().Write("levels/StartMenu.json", Menu);
    for (std::string level : {"Level0", "Poolrooms"})
      game.Dir().Write("levels/" + level + ".json",
                       R"({"scene": ")" + level + "\", " + LevelObjects);
    game.Dir().Write("levels/templates/PlayerAvatar.json", Avatar);
    game.Dir().Write("levels/templates/Crate.json", CrateTemplate);
  }

  // A player of the private room "crew"; the first one makes it and plays "Level0".
  GameScenario::Device& Join(const std::string& name, const std::string& level) {
    GameScenario::Device& d = game.AddDevice(name);
    App::Scope scope(*d.app);
    EXPECT_TRUE(d.app->scenes().LoadScene("StartMenu"));
    core::GameManager::Instance()->_countDownEnabled = false;  // avatars start in the level
    auto& menu = *d.app->FindObjectOfType<ConnectionHandler>();
    menu.InitConnection(false, name);
    menu.SetMap(Level0Number);
    menu.JoinPrivateRoom();
    EXPECT_TRUE(game.RunUntil([&] { return Playing(d, level); }, 10)) << name;
    return d;
  }
  static bool Playing(GameScenario::Device& d, const std::string& level) {
    App::Scope scope(*d.app);
    auto* holder = core::GameManager::Instance()->ReferenceHolder.Get();
    return d.Room().InRoom() && d.app->scenes().GetActiveScene().name == level && holder &&
           holder->character;
  }
  static int Avatars(GameScenario::Device& d) {
    return int(d.app->FindObjectsOfType<world::AvatarNetworkLink>().size());
  }
  static int Crates(GameScenario::Device& d) {
    int n = 0;
    for (auto* v : d.app->FindObjectsOfType<room::NetworkView>())
      if (v->gameObject().name() == "Crate") ++n;
    return n;
  }
  static room::NetworkView* Crate(GameScenario::Device& d) {
    for (auto* v : d.app->FindObjectsOfType<room::NetworkView>())
      if (v->gameObject().name() == "Crate") return v;
    return nullptr;
  }
};

TEST_F(LevelChange, TheNextLevelHoldsOneAvatarPerPlayerAndOneCopyOfEachSharedObject) {
  GameScenario::Device& a = Join("a", "Level0");
  GameScenario::Device& b = Join("b", "Level0");
  game.RunFor(1.5);  // the master's shared object comes a second after the level starts
  ASSERT_EQ(Avatars(b), 2);
  ASSERT_EQ(Crates(b), 1);
  int32_t oldCrate = Crate(a)->ViewId();
  {
    App::Scope scope(*a.app);
    Crate(a)->Rpc("RPC_Open", room::RpcTarget::ToAllBuffered);  // kept for later joiners
    a.Room().Destroy(*a.app->Find("Door"));                     // a scene view of Level0
    a.Room().LoadLevel("Poolrooms");                            // what the level exit does
  }
  ASSERT_TRUE(game.RunUntil([&] { return Playing(a, "Poolrooms") && Playing(b, "Poolrooms"); }, 5));
  GameScenario::Device& c = Join("c", "Poolrooms");
  game.RunFor(2);

  for (size_t i = 0; i < game.Count(); ++i) {
    GameScenario::Device& d = game[i];
    EXPECT_EQ(Avatars(d), 3) << d.name << ": one avatar per player";
    EXPECT_EQ(Crates(d), 1) << d.name << ": one copy of the shared object";
    EXPECT_EQ(d.Room().FindView(oldCrate), nullptr) << d.name << " has the crate of Level0";
    EXPECT_EQ(d.Room().Client().Objects().size(), 4u) << d.name;
    EXPECT_NE(d.app->Find("Door"), nullptr) << d.name << ": Poolrooms has its own door";
  }
  EXPECT_FALSE(c.app->log().Contains("RPC_Open")) << "the old crate's call went with it";
}

}  // namespace
}  // namespace egress::net::testing
