// Players at a level's exit on several devices of one room: the level ends for everybody
// once every player stands near the exit, whoever is master, and only then.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/GameManager.h"
#include "net/RoomKeys.h"
#include "net/tests/GameScenario.h"
#include "net/tests/GameStartLevel.h"
#include "platform/room/RoomService.h"
#include "platform/ui/Text.h"
#include "world/AvatarNetworkLink.h"
#include "world/AvatarTeleport.h"
#include "world/Level0ExitHandler.h"
#include "world/ReferenceHolder.h"

namespace egress::world {
namespace {

using net::testing::GameScenario;
using Device = GameScenario::Device;

// A flat floor of 60 x 60 m played as `scene`, with the shipped avatar and display; players
// start around (0, 0, 10). With exits, entry 0 is at (0, 0, -20) and entry 1 at (20, 0, -20),
// each a trigger box 2 m wide over the floor with the exit handler 1.1 m up.
std::string Arena(const std::string& scene, bool exits) {
  std::string text = R"({"scene": ")" + scene + R"(", "format": 1, "objects": [
  {"name": "Level", "children": [
    {"name": "Registry", "components": [{"type": "ReferenceHolder",
      "SpawnAreas": ["Areas/Spawn", "Areas/Spawn"], "WaitingArea": "Areas/Spawn",
      "NotiText": "Hud/Canvas/NotiText", "helpMsgTxt": "Hud/Canvas/HelpBox/HelpMsgTxt"}]},
    {"name": "Queue", "components": [{"type": "NetworkView", "viewId": 1},
      {"type": "QueueManager", "waitText": "Hud/Canvas/WaitText",
       "flashPanel": "Hud/Canvas/FlashPanel", "countText": "Hud/Canvas/CountText"}]},
    {"name": "Readiness", "components": [{"type": "ReadyOnSceneLoaded"}]},
    {"name": "AvatarSpawner", "components": [{"type": "AvatarSpawner",
      "avatarTemplate": "PlayerAvatar"}]})";
  if (exits)
    text += R"(,
    {"name": "ExitSpawner", "components": [{"type": "LevelExitSpawner",
      "exitObjs": ["Exits/Exit_0", "Exits/Exit_1"]}]})";
  text += R"(]},
  {"name": "MainCamera", "tag": "MainCamera", "position": [0, 1.6, 10], "components": [
    {"type": "Camera"}, {"type": "CameraController", "anchorOffset": [0, 1.6, 0]}]},
  {"template": "HUD", "name": "Hud"},
  {"name": "Floor", "static": true, "position": [0, -0.1, 0],
   "components": [{"type": "BoxCollider", "size": [60, 0.2, 60]}]},
  {"name": "Areas", "children": [{"name": "Spawn", "position": [0, 0.6, 10],
    "components": [{"type": "BoxCollider", "isTrigger": true, "size": [4, 1, 4]}]}]})";
  if (exits) {
    text += R"(,
  {"name": "Exits", "children": [)";
    for (int k = 0; k < 2; ++k)
      text += std::string(k ? "," : "") + R"(
    {"name": "Exit_)" +
              std::to_string(k) + R"(", "active": false, "position": [)" + std::to_string(20 * k) +
              R"(, 0, -20],
     "children": [{"name": "Trigger", "layer": "Ignore Raycast", "position": [0, 1.1, 0],
       "components": [{"type": "BoxCollider", "isTrigger": true, "size": [2, 2.2, 2]},
                      {"type": "Level0ExitHandler"}]}]})";
    text += "]}";
  }
  return text + "\n]}";
}

class LevelExit : public ::testing::Test {
 protected:
  explicit LevelExit(double latency = 0.02) : game(latency) {}  // seconds each way
  GameScenario game;

  void SetUp() override {
    namespace fs = std::filesystem;
    fs::copy(fs::path(EGRESS_SOURCE_DIR) / "levels", game.Dir().path() / "levels",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    game.Dir().Write("levels/StartMenu.json", net::testing::StartMenu);
    game.Dir().Write("levels/Level0.json", Arena("Level0", true));
    game.Dir().Write("levels/Level!.json", Arena("Level!", false));
  }
  // A player of the room "exit" in Level0, who starts in the level (no countdown).
  Device& Join(const std::string& name) {
    Device& d = game.JoinPrivate(name, "exit", "Level0", [](Device& device) {
      core::GameManager::Instance(*device.app)->_countDownEnabled = false;
    });
    EXPECT_TRUE(GameScenario::InLevel(d, "Level0")) << name;
    return d;
  }
  static GameObject& Avatar(Device& d) {
    App::Scope scope(*d.app);
    return *core::GameManager::Instance()->ReferenceHolder->character;
  }
  // The open exit's handler on this device (the one LevelExitSpawner activated).
  static Level0ExitHandler* Exit(Device& d) { return d.app->FindObjectOfType<Level0ExitHandler>(); }
  // Puts d's player `metres` from the open exit's handler, straight back towards the start
  // (0 is in the trigger); the other peers see it there after the next streams.
  void Place(Device& d, float metres, bool settle = true) {
    {
      App::Scope scope(*d.app);
      Vector3 at = Exit(d)->transform().position();
      float height = at.y;  // the handler is above the floor the avatar stands on
      float back = metres > height ? std::sqrt(metres * metres - height * height) : 0;
      TeleportAvatar(Avatar(d), {at.x, 0, at.z + back});
    }
    if (settle) game.RunFor(0.3);
  }
  static bool Playing(Device& d, const std::string& scene, size_t avatars) {
    return GameScenario::InLevel(d, scene) &&
           d.app->FindObjectsOfType<AvatarNetworkLink>().size() == avatars;
  }
  bool AllPlaying(const std::vector<Device*>& devices, const std::string& scene) {
    for (Device* d : devices)
      if (!Playing(*d, scene, devices.size())) return false;
    return true;
  }
  // Whether entry k under "Exits" is open on d.
  static bool Open(Device& d, int k) {
    GameObject* exits = d.app->Find("Exits");
    return exits != nullptr && exits->transform().GetChild(k)->gameObject().activeSelf();
  }
  static bool StillInLevel0(Device& d) {
    return d.app->scenes().GetActiveScene().name == "Level0" && Exit(d) && !Exit(d)->LoadingScene;
  }
};

// Exit k of the room is the one open on every device, whichever it is.
TEST_F(LevelExit, EveryPeerOpensTheExitTheRoomDrew) {
  Device& a = Join("a");
  Device& b = Join("b");
  int drawn = a.Room().CurrentRoom()->CustomProperties().at(net::roomkeys::ExitLevel0).AsInt();
  ASSERT_TRUE(drawn == 0 || drawn == 1);
  for (Device* d : {&a, &b})
    for (int k = 0; k < 2; ++k)
      EXPECT_EQ(Open(*d, k), k == drawn) << d->name << " exit " << k;
}

// The room's exit entry is read on arrival; a value that names no entry opens none and the
// log says which value and how many entries there are.
TEST_F(LevelExit, AnExitEntryPastTheListOpensNone) {
  Device& a = Join("a");
  struct Case {
    int value;
    int opens;                              // -1: none
  } cases[] = {{1, 1}, {2, -1}, {-1, -1}};  // three joiners fill the room
  int n = 0;
  for (const Case& c : cases) {
    {
      App::Scope scope(*a.app);
      core::GameManager::Instance()->SetPropertyInt(c.value, net::roomkeys::ExitLevel0);
    }
    game.RunFor(0.3);
    Device& joiner = Join("j" + std::to_string(n++));
    for (int k = 0; k < 2; ++k)
      EXPECT_EQ(Open(joiner, k), k == c.opens) << "value " << c.value << ", exit " << k;
    EXPECT_EQ(joiner.app->log().Contains("The room's ExitLevel0 is " + std::to_string(c.value) +
                                         ", but 'Level/ExitSpawner' has 2 exits: none opens"),
              c.opens < 0)
        << "value " << c.value;
  }
}

// Two at the exit and one 6.5 m from it end nothing; once the third is within 6 m every
// peer is in the next level at the next tick and a second later, with one avatar per
// player.
TEST_F(LevelExit, TheLevelEndsOnlyWhenEveryPlayerIsWithinSixMetres) {
  Device& a = Join("a");
  Device& b = Join("b");
  Device& c = Join("c");
  Place(a, 0);
  Place(b, 0);
  Place(c, 6.5f);
  game.RunFor(3);
  for (Device* d : {&a, &b, &c})
    EXPECT_TRUE(StillInLevel0(*d)) << d->name;
  // A tick within 0.5 s of the step, the master's load a second later, and every peer's
  // load one message after it.
  Place(c, 5.5f, false);
  EXPECT_TRUE(game.RunUntil([&] { return AllPlaying({&a, &b, &c}, "Level!"); }, 1.6));
  for (Device* d : {&a, &b, &c}) {
    auto avatars = d->app->FindObjectsOfType<AvatarNetworkLink>();
    EXPECT_EQ(avatars.size(), 3u) << d->name;
    int own = 0;
    for (AvatarNetworkLink* avatar : avatars)
      own += avatar->IsMine() ? 1 : 0;
    EXPECT_EQ(own, 1) << d->name;
  }
}

// The exit counts the bodies inside: one of two leaving it leaves the other inside, and
// the level ends when the last player comes near.
TEST_F(LevelExit, OneOfTwoSteppingOutOfTheTriggerLeavesTheOtherInside) {
  Device& a = Join("a");
  Device& b = Join("b");
  Device& c = Join("c");
  Place(a, 0);
  Place(b, 0);
  Place(c, 10);
  game.RunFor(1);
  Place(b, 3);  // out of the trigger, near the exit
  game.RunFor(1);
  for (Device* d : {&a, &b, &c}) {
    EXPECT_TRUE(StillInLevel0(*d)) << d->name;
    EXPECT_EQ(Exit(*d)->BodiesInside(), 1) << d->name;
    EXPECT_TRUE(Exit(*d)->isStayingInTrigger) << d->name;
  }
  Place(c, 5);
  EXPECT_TRUE(game.RunUntil([&] { return AllPlaying({&a, &b, &c}, "Level!"); }, 2));
}

// The master leaves in the second between clearing the room and loading the next level:
// the player who becomes master loads it, and the others follow.
TEST_F(LevelExit, TheNewMasterLoadsTheLevelWhenTheMasterLeavesAfterClearingTheRoom) {
  Device& a = Join("a");
  Device& b = Join("b");
  Device& c = Join("c");
  ASSERT_TRUE(a.Room().IsMasterClient());
  Place(b, 0);
  Place(c, 1);
  Place(a, 2);
  ASSERT_TRUE(game.RunUntil([&] { return Exit(a) && Exit(a)->LoadingScene; }, 1));
  {
    App::Scope scope(*a.app);
    a.Room().LeaveRoom();
  }
  EXPECT_TRUE(game.RunUntil([&] { return AllPlaying({&b, &c}, "Level!"); }, 5));
  EXPECT_TRUE(b.Room().IsMasterClient());
  EXPECT_TRUE(b.app->log().Contains("Loading build index 2"));
  EXPECT_FALSE(c.app->log().Contains("Loading build index"));
}

// A player at the exit of a room still open to newcomers tells everybody the exit is found;
// in a closed room nobody is told.
TEST_F(LevelExit, TheExitIsAnnouncedOnlyInAnOpenRoom) {
  Device& a = Join("a");
  Device& b = Join("b");  // stays at the start, far from the exit
  for (bool open : {false, true}) {
    {
      App::Scope scope(*a.app);
      a.Room().SetRoomOpen(open);
    }
    game.RunFor(0.3);
    ASSERT_EQ(b.Room().CurrentRoom()->options.isOpen, open);
    ui::Text* noti = nullptr;
    {
      App::Scope scope(*b.app);
      noti = core::GameManager::Instance()->ReferenceHolder->NotiText.Get();
      noti->text = "";
    }
    Place(a, 0);
    EXPECT_EQ(noti->text == Level0ExitHandler::ExitFoundText, open) << (open ? "open" : "closed");
    Place(a, 10);
  }
  EXPECT_TRUE(StillInLevel0(a));
}

// What the exit makes of the events peers raise: only an exit's own payloads act, and a
// level end only for the level this peer plays.
TEST_F(LevelExit, OnlyTheExitsOwnEventsForThisLevelAct) {
  Device& a = Join("a");
  Device& b = Join("b");
  using room::Value;
  struct Case {
    const char* what;
    uint8_t code;
    Value payload;
    bool announces, ends;
  } cases[] = {
      {"a complaint", Level0ExitHandler::CloseRoomEvent,
       Value::Array{Value(int32_t{99}), Value("x")}, false, false},
      {"no exit found", Level0ExitHandler::CloseRoomEvent, Value::Array{Value(false)}, false,
       false},
      {"not a list", Level0ExitHandler::CloseRoomEvent, Value(true), false, false},
      {"another level's end", Level0ExitHandler::EndLevelEvent, Value::Array{Value(int32_t{5})},
       false, false},
      {"an end without a number", Level0ExitHandler::EndLevelEvent, Value::Array{Value("1")}, false,
       false},
      {"an end with two numbers", Level0ExitHandler::EndLevelEvent,
       Value::Array{Value(int32_t{1}), Value(int32_t{1})}, false, false},
      {"the exit found", Level0ExitHandler::CloseRoomEvent, Value::Array{Value(true)}, true, false},
      {"this level's end", Level0ExitHandler::EndLevelEvent, Value::Array{Value(int32_t{1})}, true,
       true},
  };
  for (const Case& c : cases) {
    ui::Text* noti = nullptr;
    {
      App::Scope scope(*a.app);
      noti = core::GameManager::Instance()->ReferenceHolder->NotiText.Get();
      noti->text = "";
    }
    {
      App::Scope scope(*b.app);
      b.Room().RaiseEvent(c.code, c.payload, room::EventReceivers::Others);
    }
    game.RunFor(0.2);
    EXPECT_EQ(noti->text == Level0ExitHandler::ExitFoundText, c.announces) << c.what;
    EXPECT_EQ(Exit(a)->LoadingScene, c.ends) << c.what;
  }
  EXPECT_TRUE(game.RunUntil([&] { return AllPlaying({&a, &b}, "Level!"); }, 3));
}

// A network slow enough for a level end to reach the master a fifth of a second after the
// peer that began it.
class LevelExitSlowNetwork : public LevelExit {
 protected:
  LevelExitSlowNetwork() : LevelExit(0.2) {}
};

// b begins the end, so b's routine reaches its load a fifth of a second before the
// master's; the master leaves in between. b, master by then, still loads the level.
TEST_F(LevelExitSlowNetwork, APeerThatBecomesMasterAfterItsRoutinesLoadTimeStillLoads) {
  Device& a = Join("a");
  Device& b = Join("b");
  double begun = 0;
  {
    App::Scope scope(*b.app);
    Exit(b)->LoadNextLevel();
    begun = game.Now();
  }
  ASSERT_TRUE(game.RunUntil([&] { return Exit(a)->LoadingScene; }, 1));
  ASSERT_TRUE(game.RunUntil([&] { return game.Now() >= begun + 1.05; }, 2));
  ASSERT_FALSE(b.Room().IsMasterClient());
  ASSERT_EQ(b.app->scenes().GetActiveScene().name, "Level0");
  {
    App::Scope scope(*a.app);
    a.Room().LeaveRoom();
  }
  EXPECT_TRUE(game.RunUntil([&] { return Playing(b, "Level!", 1); }, 5));
}

// A level with no level after it in the build list: the master says so and keeps the room
// as it is (nothing is destroyed, nobody leaves the level).
TEST_F(LevelExit, WithoutANextLevelTheMasterDestroysNothing) {
  game.Dir().Write("levels/build_list.json", R"({"scenes": ["StartMenu", "Level0"]})");
  Device& a = Join("a");
  Device& b = Join("b");
  {
    App::Scope scope(*b.app);
    Exit(b)->LoadNextLevel();
  }
  game.RunFor(5);
  for (Device* d : {&a, &b}) {
    EXPECT_TRUE(Playing(*d, "Level0", 2)) << d->name;
    EXPECT_EQ(d->Room().Client().Objects().size(), 2u) << d->name << ": both avatars remain";
  }
  EXPECT_TRUE(a.app->log().Contains("No level follows build index 1 in the build list"));
}

}  // namespace
}  // namespace egress::world
