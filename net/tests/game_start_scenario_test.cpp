// Four players go the way a player goes, from the start menu to a running level: connect,
// pick the level, join a random room, wait out the countdown in the waiting area, and are
// moved into the level together.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "core/GameManager.h"
#include "net/ConnectionHandler.h"
#include "net/RoomKeys.h"
#include "net/tests/GameScenario.h"
#include "net/tests/GameStartLevel.h"
#include "platform/character/CameraController.h"
#include "platform/physics/BoxCollider.h"
#include "platform/ui/Text.h"
#include "world/AvatarNetworkLink.h"
#include "world/QueueManager.h"
#include "world/ReferenceHolder.h"

namespace egress::net::testing {
namespace {

using ::testing::ElementsAre;

class GameStart : public ::testing::Test {
 protected:
  GameScenario game;
  // Every text each device's count line showed, in order, without repeats.
  std::vector<std::vector<std::string>> counts;

  void SetUp() override {
    game.Dir().Write("levels/build_list.json", BuildList);
    game.Dir().Write("levels/StartMenu.json", StartMenu);
    game.Dir().Write("levels/Level0.json", Level0);
    game.Dir().Write(std::string("levels/") + NextLevel + ".json", LevelNamed(NextLevel));
    game.Dir().Write("levels/templates/PlayerAvatar.json", Avatar);
    game.OnStep([this] { WatchCounts(); });
  }

  GameScenario::Device& Player(const std::string& name, bool countDown = true) {
    GameScenario::Device& d = game.AddDevice(name);
    counts.emplace_back();
    App::Scope scope(*d.app);
    EXPECT_TRUE(d.app->scenes().LoadScene("StartMenu"));
    core::GameManager::Instance()->_countDownEnabled = countDown;
    return d;
  }
  static ConnectionHandler& Menu(GameScenario::Device& d) {
    return *d.app->FindObjectOfType<ConnectionHandler>();
  }
  // The way a player goes: name, level button, random room button.
  void JoinRandom(GameScenario::Device& d) {
    App::Scope scope(*d.app);
    ConnectionHandler& menu = Menu(d);
    menu.InitConnection(false, d.name);
    menu.SetMap(Level0Number);
    menu.JoinRandomRoom();
  }
  // The same with a room name: the create button, or the join button.
  void JoinPrivate(GameScenario::Device& d, const std::string& room, bool create) {
    App::Scope scope(*d.app);
    ConnectionHandler& menu = Menu(d);
    menu.InitConnection(false, d.name);
    menu.SetMap(Level0Number);
    (create ? menu.createRoomNameTxt : menu.joinRoomNameTxt)->text = room;
    if (create)
      menu.CreatePrivateRoom();
    else
      menu.JoinPrivateRoom();
  }
  bool InLevel(GameScenario::Device& d, const std::string& scene = "Level0") {
    return d.Room().InRoom() && d.app->scenes().GetActiveScene().name == scene && world(d) &&
           world(d)->character;
  }
  static world::ReferenceHolder* world(GameScenario::Device& d) {
    App::Scope scope(*d.app);
    return core::GameManager::Instance()->ReferenceHolder.Get();
  }
  static world::QueueManager* Queue(GameScenario::Device& d) {
    return d.app->FindObjectOfType<world::QueueManager>();
  }
  void WatchCounts() {
    for (size_t i = 0; i < game.Count(); ++i) {
      ui::Text* count = nullptr;  // shown lines only
      for (auto* t : game[i].app->FindObjectsOfType<ui::Text>())
        if (t->gameObject().name() == "Count") count = t;
      if (count && (counts[i].empty() || counts[i].back() != count->text))
        counts[i].push_back(count->text);
    }
  }
  static bool Inside(GameScenario::Device& d, const char* area, Vector3 p) {
    auto* box = d.app->Find(std::string("Areas/") + area)->GetComponent<physics::BoxCollider>();
    return box->bounds().Contains(p);
  }
  static std::vector<Vector3> AvatarPositions(GameScenario::Device& d) {
    std::vector<Vector3> out;
    for (auto* a : d.app->FindObjectsOfType<world::AvatarNetworkLink>())
      out.push_back(a->transform().position());
    return out;
  }
  // After a game the player goes back to the start menu the way the pause menu and the
  // exit take it there: the connection closes and the menu loads again.
  void BackToMenu(GameScenario::Device& d) {
    {
      App::Scope scope(*d.app);
      d.Room().Disconnect();
      ASSERT_TRUE(d.app->scenes().LoadScene("StartMenu"));
    }
    game.RunFor(0.5);
    ASSERT_EQ(d.app->scenes().GetActiveScene().name, "StartMenu");
    ASSERT_FALSE(d.Room().InRoom());
  }
  void PlayOffline(GameScenario::Device& d) {
    App::Scope scope(*d.app);
    ConnectionHandler& menu = Menu(d);
    menu.SetMap(Level0Number);
    menu.InitConnection(true, "Player");
  }
  static const char* SpawnArea(GameScenario::Device& d) {
    App::Scope scope(*d.app);
    return core::GameManager::Instance()->GetRoomPropertyInt(roomkeys::ExitLevel0) == 1 ? "Spawn1"
                                                                                        : "Spawn0";
  }
};

TEST_F(GameStart, FourPlayersMeetInTheWaitingAreaAndStartTogetherWhenTheRoomIsFull) {
  for (int i = 0; i < 4; ++i) {
    GameScenario::Device& d = Player("p" + std::to_string(i + 1));
    JoinRandom(d);
    ASSERT_TRUE(game.RunUntil([&] { return InLevel(d); }, 10)) << d.name;
    if (i < 3) {
      // Before the room is full every avatar waits in the waiting area, on every peer.
      game.RunFor(0.5);
      for (size_t j = 0; j <= size_t(i); ++j) {
        auto positions = AvatarPositions(game[j]);
        ASSERT_EQ(positions.size(), size_t(i + 1)) << game[j].name;
        for (Vector3 p : positions)
          EXPECT_TRUE(Inside(game[j], "Waiting", p)) << game[j].name;
      }
    }
  }
  std::set<std::string> rooms;
  for (size_t i = 0; i < 4; ++i)
    rooms.insert(game[i].Room().CurrentRoom()->name);
  EXPECT_EQ(rooms.size(), 1u) << "all four in one room";
  EXPECT_TRUE(game[0].Room().IsMasterClient());

  // Full: the master starts at once; every peer counts down and moves its own avatar.
  ASSERT_TRUE(game.RunUntil(
      [&] {
        for (size_t i = 0; i < 4; ++i)
          if (!Queue(game[i])->hasGameStarted) return false;
        return true;
      },
      2));
  game.RunFor(3.5);
  for (size_t i = 0; i < 4; ++i) {
    GameScenario::Device& d = game[i];
    EXPECT_THAT(counts[i], ElementsAre("00:03", "00:02", "00:01")) << d.name;
    Vector3 mine = world(d)->character->transform().position();
    EXPECT_TRUE(Inside(d, SpawnArea(d), mine)) << d.name << " at " << mine;
    EXPECT_TRUE(d.app->log().Contains("gamestart"));
    // Each device looks through its own avatar's eyes.
    auto* camera = character::CameraController::Main(*d.app);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->character.Get(), world(d)->character.Get()) << d.name;
    EXPECT_LT(Vector3::Distance(camera->transform().position(), mine + Vector3{0, 1.55f, 0}), 1e-3f)
        << d.name << " at the avatar's CameraAnchor";
    // Only the local player's own avatar carries live scanner and outliner zones.
    for (auto* avatar : d.app->FindObjectsOfType<world::AvatarNetworkLink>()) {
      bool own = &avatar->gameObject() == world(d)->character.Get();
      for (const char* zone : {"ScannerZone", "OutlinerZone"}) {
        auto* c = avatar->transform().Find(zone)->gameObject().GetComponent<physics::Collider>();
        EXPECT_EQ(c->enabled(), own) << d.name << " " << zone;
      }
    }
  }
  // The room is hidden and closed; the master reported its size.
  EXPECT_FALSE(game[0].Room().CurrentRoom()->options.isOpen);
  EXPECT_FALSE(game[0].Room().CurrentRoom()->options.isVisible);
  EXPECT_TRUE(game[0].Reported("PlayerNos", 4));

  // A fifth player looking for the same level lands in a room of its own.
  GameScenario::Device& late = Player("p5");
  JoinRandom(late);
  ASSERT_TRUE(game.RunUntil([&] { return InLevel(late); }, 10));
  EXPECT_NE(late.Room().CurrentRoom()->name, game[0].Room().CurrentRoom()->name);
  EXPECT_TRUE(late.Room().IsMasterClient());
}

TEST_F(GameStart, TheFourthPlayerJoiningWithTimeLeftStartsTheGameInTheMastersNextFrame) {
  for (int i = 0; i < 3; ++i) {
    GameScenario::Device& d = Player("p" + std::to_string(i + 1));
    JoinRandom(d);
    ASSERT_TRUE(game.RunUntil([&] { return InLevel(d); }, 10));
  }
  world::QueueManager& master = *Queue(game[0]);
  ASSERT_TRUE(game.RunUntil([&] { return master.SecondsUntilItsTime() <= 20.0; }, 30));
  EXPECT_FALSE(master.hasGameStarted);
  GameScenario::Device& fourth = Player("p4");
  JoinRandom(fourth);
  ASSERT_TRUE(game.RunUntil([&] { return master.hasGameStarted; }, 10));
  EXPECT_GT(master.SecondsUntilItsTime(), 10.0) << "started by a full room, not by the clock";
  ASSERT_TRUE(game.RunUntil([&] { return Queue(fourth) && Queue(fourth)->hasGameStarted; }, 5));
}

TEST_F(GameStart, WhenTheMasterLeavesDuringTheCountdownTheNextOneStartsOnTheSameTime) {
  for (int i = 0; i < 3; ++i) {
    GameScenario::Device& d = Player("p" + std::to_string(i + 1));
    JoinRandom(d);
    ASSERT_TRUE(game.RunUntil([&] { return InLevel(d); }, 10));
  }
  double st = Queue(game[0])->timeToStart;
  ASSERT_GT(st, 0);
  EXPECT_DOUBLE_EQ(Queue(game[1])->timeToStart, st) << "every peer knows the start time";
  game.RunFor(5);
  game[0].Room().LeaveRoom();
  ASSERT_TRUE(game.RunUntil([&] { return game[1].Room().IsMasterClient(); }, 5));
  EXPECT_DOUBLE_EQ(Queue(game[1])->timeToStart, st);
  ASSERT_TRUE(game.RunUntil([&] { return Queue(game[1])->hasGameStarted; }, 40));
  EXPECT_GE(game[1].Room().ServerTime(), st) << "on the time the first master published";
  EXPECT_LT(game[1].Room().ServerTime(), st + 0.5);
  ASSERT_TRUE(game.RunUntil([&] { return Queue(game[2])->hasGameStarted; }, 2));
}

// In a later level the room is already closed, so the peers that are not master stop
// their frames at once; when the master is lost before its own first frame there, the
// next master still has to start the game.
TEST_F(GameStart, TheNextMasterStartsALaterLevelWhoseMasterWasLostAsItLoaded) {
  for (int i = 0; i < 3; ++i) {
    GameScenario::Device& d = Player("p" + std::to_string(i + 1));
    JoinRandom(d);
    ASSERT_TRUE(game.RunUntil([&] { return InLevel(d); }, 10));
  }
  ASSERT_TRUE(game.RunUntil([&] { return Queue(game[2])->hasGameStarted; }, 40));
  game.RunFor(3.5);
  ASSERT_FALSE(game[1].Room().CurrentRoom()->options.isOpen);

  // The master takes everybody to the next level and hangs before its first frame there.
  {
    App::Scope scope(*game[0].app);
    ASSERT_TRUE(game[0].Room().LoadLevel(NextLevel));
    game[0].Room().SendAllOutgoingCommands();
  }
  game.Freeze(0);
  for (size_t i : {1u, 2u})
    ASSERT_TRUE(game.RunUntil([&] { return InLevel(game[i], NextLevel); }, 5)) << game[i].name;
  game.RunFor(1);
  EXPECT_TRUE(Queue(game[1])->ClosedRoom) << "the room was closed in the first level";
  ASSERT_TRUE(game.RunUntil([&] { return game[1].Room().IsMasterClient(); }, 20));
  for (size_t i : {1u, 2u})
    ASSERT_TRUE(game.RunUntil([&] { return Queue(game[i])->hasGameStarted; }, 5)) << game[i].name;
  game.RunFor(3.5);
  for (size_t i : {1u, 2u}) {
    GameScenario::Device& d = game[i];
    Vector3 mine = world(d)->character->transform().position();
    // Levels other than "Level0" start every player in their first spawn area.
    EXPECT_TRUE(Inside(d, "Spawn0", mine)) << d.name << " at " << mine;
  }
}

// Every game of a run starts from the start menu and reaches a room, whatever the game
// before it was.
TEST_F(GameStart, OneDevicePlaysGameAfterGameAndReachesARoomEachTime) {
  GameScenario::Device& d = Player("solo");
  const bool online[] = {true, true, false, false, true};
  for (size_t i = 0; i < std::size(online); ++i) {
    SCOPED_TRACE("game " + std::to_string(i + 1) + (online[i] ? ", online" : ", offline"));
    if (online[i])
      JoinRandom(d);
    else
      PlayOffline(d);
    ASSERT_TRUE(game.RunUntil([&] { return InLevel(d); }, 10));
    EXPECT_EQ(d.Room().OfflineMode(), !online[i]);
    EXPECT_EQ(d.Room().CurrentRoom()->name == "Offline", !online[i]);
    BackToMenu(d);
  }
}

TEST_F(GameStart, EnteringTheMenuAgainStartsFromOnlinePublicSettings) {
  GameScenario::Device& d = Player("p");
  App::Scope scope(*d.app);
  auto* gm = core::GameManager::Instance();
  // What a ghost-mode tutorial and a private room leave behind.
  gm->tutorialMode = gm->ghostMode = gm->IsOfflineMode = gm->privateRoom = true;
  ASSERT_TRUE(d.app->scenes().LoadScene("StartMenu"));
  EXPECT_FALSE(gm->tutorialMode);
  EXPECT_FALSE(gm->ghostMode);
  EXPECT_FALSE(gm->IsOfflineMode);
  EXPECT_FALSE(gm->privateRoom);
}

// A public room is closed to newcomers once its game has started, whatever private room
// the player played or tried before.
enum class BeforeRandomGame { PrivateGameThenMenu, RefusedPrivateJoin };
class RandomGameAfterAPrivateRoom : public GameStart,
                                    public ::testing::WithParamInterface<BeforeRandomGame> {};

TEST_P(RandomGameAfterAPrivateRoom, ClosesItsRoomAtTheStart) {
  bool refused = GetParam() == BeforeRandomGame::RefusedPrivateJoin;
  if (refused) {
    // A one-seat private room that is already taken.
    GameScenario::Device& owner = Player("owner");
    core::GameManager::Instance(*owner.app)->_maxPlayers = 1;
    JoinPrivate(owner, "cellar", true);
    ASSERT_TRUE(game.RunUntil([&] { return InLevel(owner); }, 10));
  }
  GameScenario::Device& d = Player("p");
  core::GameManager::Instance(*d.app)->_countDownTime = 3;
  JoinPrivate(d, "cellar", false);
  if (refused) {
    ASSERT_TRUE(game.RunUntil([&] { return d.app->log().Contains("Room creation failed"); }, 10));
  } else {
    ASSERT_TRUE(game.RunUntil([&] { return InLevel(d); }, 10));
    BackToMenu(d);
  }
  JoinRandom(d);
  ASSERT_TRUE(game.RunUntil([&] { return InLevel(d); }, 10));
  ASSERT_NE(d.Room().CurrentRoom()->name, "cellar");
  ASSERT_TRUE(game.RunUntil([&] { return Queue(d)->hasGameStarted; }, 10));
  game.RunFor(0.5);
  EXPECT_FALSE(d.Room().CurrentRoom()->options.isVisible);
  EXPECT_FALSE(d.Room().CurrentRoom()->options.isOpen) << "a public room closes at the start";
}

INSTANTIATE_TEST_SUITE_P(Before, RandomGameAfterAPrivateRoom,
                         ::testing::Values(BeforeRandomGame::PrivateGameThenMenu,
                                           BeforeRandomGame::RefusedPrivateJoin),
                         [](const auto& param) {
                           return param.param == BeforeRandomGame::PrivateGameThenMenu
                                      ? "PrivateGameThenMenu"
                                      : "RefusedPrivateJoin";
                         });

TEST_F(GameStart, WithoutTheCountdownAvatarsStartInTheLevel) {
  GameScenario::Device& d = Player("solo", false);
  JoinRandom(d);
  ASSERT_TRUE(game.RunUntil([&] { return InLevel(d); }, 10));
  Vector3 p = world(d)->character->transform().position();
  EXPECT_TRUE(Inside(d, SpawnArea(d), p));
  EXPECT_TRUE(d.app->log().Contains("Spawning in rArea"));
  EXPECT_FALSE(d.app->Find("Hud/Wait")) << "the wait notice is hidden";
}

}  // namespace
}  // namespace egress::net::testing
