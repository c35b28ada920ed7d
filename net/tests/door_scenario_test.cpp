// Doors and drawers seen by several players of one room: taps inside another peer's swing,
// two taps in one frame, what a joiner is told, enemies at doors and events a peer must
// not send.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/GameManager.h"
#include "net/RoomKeys.h"
#include "net/tests/GameScenario.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/App.h"
#include "platform/nav/NavMeshGate.h"
#include "platform/nav/NavigationWorld.h"
#include "world/DoorHandler.h"
#include "world/DoorsController.h"
#include "world/DrawerHandler.h"

namespace egress::net::testing {
namespace {

using world::DoorHandler;
using world::DrawerHandler;

// A parameterised case's name in the test's name.
const auto CaseName = [](const auto& param) { return std::string(param.param.name); };

// Four doors (D3 red), a drawer and an enemy that the test walks into D0's volume.
std::string DoorsLevel() {
  std::string doors;
  for (int i = 0; i < 4; ++i) {
    std::string kind = i == 3 ? "RedDoor" : "Open";
    doors += R"({"name": "D)" + std::to_string(i) + R"(", "position": [)" + std::to_string(i * 10) +
             R"(, 0, 0],
      "components": [{"type": "NavMeshGate"}], "children": [{"name": "Door", "tag": "Door",
      "components": [{"type": "BoxCollider", "size": [1.5, 2.3, 0.06], "center": [0.75, 1.15, 0]},
        {"type": "DoorHandler", "IsDoor": true, "doorType": ")" +
             kind + R"(", "doorOpen": "DoorOpen", "doorClose": "DoorClose"},
        {"type": "AudioSource"}],
      "children": [{"name": "Trigger", "layer": "Ignore Raycast", "components": [
        {"type": "BoxCollider", "isTrigger": true, "center": [0.75, 1, 0], "size": [1.5, 2, 2]},
        {"type": "DoorTrigger"}]}]}]},)";
  }
  return R"({"scene": "Level0", "objects": [)" + doors + R"(
  {"name": "Chest", "children": [{"name": "Drawer", "tag": "Drawer", "components": [
    {"type": "BoxCollider", "size": [0.5, 0.2, 0.04]},
    {"type": "DrawerHandler", "targetPos": 0.4}]}]},
  {"name": "Enemy", "tag": "EnemyAI", "position": [0.75, 1, 5], "components": [
    {"type": "Rigidbody", "isKinematic": true, "useGravity": false},
    {"type": "SphereCollider", "radius": 0.3}]},
  {"name": "Doors", "components": [{"type": "DoorsController",
    "doors": ["D0/Door", "D1/Door", "D2/Door", "D3/Door"],
    "realDoors": ["D0/Door", "D1/Door", "D2/Door", "D3/Door"], "drawers": ["Chest/Drawer"]}]}
]})";
}

class DoorScenario : public ::testing::Test {
 protected:
  explicit DoorScenario(double latency = 0.05) : game(latency) {
    game.Dir().Write("levels/build_list.json", R"({"scenes": ["Level0"]})");
    game.Dir().Write("levels/Level0.json", DoorsLevel());
  }

  GameScenario game;

  // A player in the level who joins the room "doors" (the first one creates it and is
  // its master).
  GameScenario::Device& Enter(const std::string& name) {
    GameScenario::Device& d = game.AddDevice(name);
    {
      App::Scope scope(*d.app);
      EXPECT_TRUE(d.app->scenes().LoadScene("Level0"));
      EXPECT_TRUE(d.Room().ConnectUsingSettings());
    }
    EXPECT_TRUE(game.RunUntil([&] { return d.Room().IsConnected(); })) << name;
    Join(d);
    return d;
  }
  void Join(GameScenario::Device& d) {
    room::RoomOptions options;
    options.maxPlayers = 4;
    d.Room().JoinOrCreateRoom("doors", options);
    EXPECT_TRUE(game.RunUntil([&] { return d.Room().InRoom(); })) << d.name;
  }
  static DoorHandler& Door(GameScenario::Device& d, int i) {
    return *d.app->Find("D" + std::to_string(i) + "/Door")->GetComponent<DoorHandler>();
  }
  static DrawerHandler& Drawer(GameScenario::Device& d) {
    return *d.app->Find("Chest/Drawer")->GetComponent<DrawerHandler>();
  }
  static void Tap(GameScenario::Device& d, int i) {
    App::Scope scope(*d.app);
    Door(d, i).OpenDoorEvent(false);
  }
  bool Settled(int i) {
    for (size_t k = 0; k < game.Count(); ++k)
      if (Door(game[k], i).isDoorOperating) return false;
    return true;
  }
  // Runs until door i rests on every device (and a little longer, for late events).
  void Settle(int i) {
    game.RunFor(0.1);
    EXPECT_TRUE(game.RunUntil([&] { return Settled(i); }, 5));
    game.RunFor(1.0);
    EXPECT_TRUE(Settled(i));
  }
  // The door's swing angle on a device, degrees about its up axis.
  static float Angle(GameScenario::Device& d, int i) {
    return Door(d, i).transform().localEulerAngles().y;
  }
};

class SlowDoorScenario : public DoorScenario {
 protected:
  SlowDoorScenario() : DoorScenario(0.15) {}
};

TEST_F(DoorScenario, DoorsAndDrawersAreNumberedInListOrder) {
  GameScenario::Device& a = Enter("a");
  auto* controller = a.app->FindObjectOfType<world::DoorsController>();
  ASSERT_NE(controller, nullptr);
  EXPECT_EQ(controller->doorIds, (std::vector<int>{100, 101, 102, 103}));
  EXPECT_EQ(controller->drawerIds, (std::vector<int>{1000}));
  EXPECT_EQ(Door(a, 3).doorID, 103);
  EXPECT_EQ(Drawer(a).drawerID, 1000);
}

// The other peer's wish that arrives during a swing is applied when the swing ends.
struct SwingCase {
  const char* name;
  bool closeAfterOpen;  // a opens, then closes as soon as its swing has ended
  bool bothTap;         // a and b tap the closed door in the same frame
  bool endsOpen;
};

class DoorSwing : public SlowDoorScenario, public ::testing::WithParamInterface<SwingCase> {};

TEST_P(DoorSwing, EndsTheSameOnBothPeers) {
  const SwingCase& c = GetParam();
  GameScenario::Device& a = Enter("a");
  GameScenario::Device& b = Enter("b");
  game.RunFor(0.5);
  if (c.closeAfterOpen) {
    // The open is held up on a's link (a spike), so that the close that follows it at the
    // usual 150 ms reaches b while b's door still swings open.
    game.Network().SetConditions("a", {0.3, 0, 0});
    Tap(a, 0);
    game.Step();
    game.Network().SetConditions("a", {0.15, 0, 0});
    ASSERT_TRUE(game.RunUntil([&] { return Door(a, 0).isOpen && !Door(a, 0).isDoorOperating; }));
    Tap(a, 0);
    EXPECT_TRUE(Door(a, 0).isDoorOperating) << "a closes at once";
    ASSERT_TRUE(game.RunUntil([&] { return Door(b, 0).isDoorOperating; }, 2));
  }
  if (c.bothTap) {
    Tap(a, 0);
    Tap(b, 0);
  }
  Settle(0);
  for (GameScenario::Device* d : {&a, &b}) {
    EXPECT_EQ(Door(*d, 0).isOpen, c.endsOpen) << d->name;
    EXPECT_NEAR(Angle(*d, 0), c.endsOpen ? 90.0f : 0.0f, 0.01f) << d->name;
  }
}

INSTANTIATE_TEST_SUITE_P(Doors, DoorSwing,
                         ::testing::Values(SwingCase{"OpenedAndClosedInsideTheOthersSwing", true,
                                                     false, false},
                                           SwingCase{"TwoPlayersTapInOneFrame", false, true, true}),
                         CaseName);

TEST_F(SlowDoorScenario, ATapDuringTheSwingDoesNothingAndSendsNothing) {
  GameScenario::Device& a = Enter("a");
  GameScenario::Device& b = Enter("b");
  Tap(a, 1);
  game.Step();
  Tap(a, 1);  // still swinging open
  Settle(1);
  EXPECT_TRUE(Door(a, 1).isOpen);
  EXPECT_TRUE(Door(b, 1).isOpen);
}

TEST_F(DoorScenario, AJoinerSeesOpenDoorsAndOneOpeningAsOpenWithoutASound) {
  GameScenario::Device& a = Enter("a");
  GameScenario::Device& b = Enter("b");
  GameScenario::Device& c = game.AddDevice("c");
  {
    App::Scope scope(*c.app);
    ASSERT_TRUE(c.app->scenes().LoadScene("Level0"));
    ASSERT_TRUE(c.Room().ConnectUsingSettings());
  }
  ASSERT_TRUE(game.RunUntil([&] { return c.Room().IsConnected(); }));
  for (int i : {0, 1, 2})
    Tap(i == 1 ? b : a, i);
  game.RunFor(1.0);
  // A key makes the red door openable; it is still swinging when c comes in.
  {
    App::Scope scope(*a.app);
    core::GameManager::Instance()->SetPropertyBool(true, "RedKey");
  }
  game.RunFor(0.3);
  Tap(a, 3);
  Join(c);
  game.RunFor(1.0);
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(Door(c, i).isOpen) << "door " << i;
    EXPECT_NEAR(Angle(c, i), 90.0f, 0.01f) << "door " << i;
    EXPECT_FALSE(Door(c, i).GetComponent<AudioSource>()->isPlaying()) << "door " << i;
  }
  EXPECT_TRUE(a.app->log().Contains("syncDoor"));
  EXPECT_TRUE(b.app->log().Contains("syncDoor"));
  EXPECT_TRUE(c.app->FindObjectOfType<world::DoorsController>()->initialised);
}

TEST_F(DoorScenario, ARoomJoinedAgainBringsANewListOfOpenDoors) {
  GameScenario::Device& a = Enter("a");
  Tap(a, 0);
  game.RunFor(1.0);
  GameScenario::Device& c = Enter("c");
  game.RunFor(1.0);
  ASSERT_TRUE(Door(c, 0).isOpen);
  c.Room().LeaveRoom();
  ASSERT_TRUE(game.RunUntil([&] { return !c.Room().InRoom() && c.Room().IsConnected(); }));
  Tap(a, 1);
  game.RunFor(1.0);
  EXPECT_FALSE(Door(c, 1).isOpen);
  Join(c);
  game.RunFor(1.0);
  EXPECT_TRUE(Door(c, 1).isOpen) << "the list sent at the second join is applied";
}

TEST_F(DoorScenario, NoOpenDoorNothingIsSent) {
  GameScenario::Device& a = Enter("a");
  GameScenario::Device& c = Enter("c");
  game.RunFor(1.0);
  EXPECT_TRUE(a.app->log().Contains("syncDoor"));
  EXPECT_FALSE(c.app->FindObjectOfType<world::DoorsController>()->initialised);
  for (int i = 0; i < 4; ++i)
    EXPECT_FALSE(Door(c, i).isOpen);
}

TEST_F(DoorScenario, ADrawerSlidesOnEveryPeerAndANewcomerSeesItClosed) {
  GameScenario::Device& a = Enter("a");
  GameScenario::Device& b = Enter("b");
  float z = Drawer(b).transform().localPosition().z;
  {
    App::Scope scope(*a.app);
    Drawer(a).OpenDrawerEvent();
  }
  game.RunFor(1.5);
  EXPECT_TRUE(Drawer(b).isOpen);
  EXPECT_NEAR(Drawer(b).transform().localPosition().z, z + 0.4f, 1e-4f);
  GameScenario::Device& c = Enter("c");
  game.RunFor(1.0);
  EXPECT_FALSE(Drawer(c).isOpen);
}

// The enemy walks into door 0's volume (or door 3's, the red one) on every peer; only the
// master opens the door for it, and the others follow the master's event.
struct EnemyCase {
  const char* name;
  int door;
  bool redKey;
  bool opens;
};

class EnemyAtDoor : public DoorScenario, public ::testing::WithParamInterface<EnemyCase> {};

TEST_P(EnemyAtDoor, OnlyTheMasterOpensAnUnlockedDoorForIt) {
  const EnemyCase& c = GetParam();
  GameScenario::Device& a = Enter("a");
  GameScenario::Device& b = Enter("b");
  if (c.redKey) {
    App::Scope scope(*b.app);
    core::GameManager::Instance()->SetPropertyBool(true, "RedKey");
  }
  game.RunFor(0.5);
  for (GameScenario::Device* d : {&a, &b}) {
    Vector3 door = Door(*d, c.door).transform().position();
    d->app->Find("Enemy")->transform().set_position(door + Vector3{0.75f, 1, 0.5f});
  }
  game.RunFor(1.5);
  EXPECT_EQ(Door(a, c.door).isOpen, c.opens);
  EXPECT_EQ(Door(b, c.door).isOpen, c.opens);
  EXPECT_FALSE(b.app->log().Contains("ignored")) << "the master's event is accepted";
}

INSTANTIATE_TEST_SUITE_P(Doors, EnemyAtDoor,
                         ::testing::Values(EnemyCase{"OpenDoor", 0, false, true},
                                           EnemyCase{"RedDoorWithoutTheKey", 3, false, false},
                                           EnemyCase{"RedDoorOnceTheKeyIsTaken", 3, true, true}),
                         CaseName);

// The nav gate under a door follows it: a locked door shuts its gate, a key opens the
// way to enemies (who open the door as they come), and an open door lets all through.
TEST_F(DoorScenario, TheGateUnderADoorFollowsItsLockAndItsSwing) {
  GameScenario::Device& a = Enter("a");
  game.RunFor(0.2);
  auto* gate = a.app->Find("D3")->GetComponent<nav::NavMeshGate>();
  ASSERT_NE(gate, nullptr);
  auto state = [&] { return gate->state(); };
  EXPECT_EQ(state(), nav::NavGateState::Blocked) << "nobody has the red key";
  {
    App::Scope scope(*a.app);
    core::GameManager::Instance()->SetPropertyBool(true, "RedKey");
  }
  game.RunFor(0.5);
  EXPECT_EQ(state(), nav::NavGateState::Closed);
  Tap(a, 3);
  game.RunFor(1.0);
  EXPECT_EQ(state(), nav::NavGateState::Open);

  // A door shut for good to players (enemies open it) bars their paths, until a switch
  // or the office's buttons make it a plain door.
  auto* shut = a.app->Find("D2")->GetComponent<nav::NavMeshGate>();
  auto* handler = a.app->Find("D2/Door")->GetComponent<world::DoorHandler>();
  ASSERT_NE(shut, nullptr);
  handler->doorType = world::DoorHandler::DoorType::Closed;
  game.RunFor(0.1);
  EXPECT_EQ(shut->state(), nav::NavGateState::Barred);
  handler->doorType = world::DoorHandler::DoorType::Open;
  game.RunFor(0.1);
  EXPECT_EQ(shut->state(), nav::NavGateState::Closed);
}

// The shipped Tutorial: the red room's only way in is the red door. Until somebody has the
// red key no path leads into it; then one does, through the shut door that a monster
// would open as it came.
TEST(ShippedDoors, ALockedDoorBlocksTheNavPathAndAnUnlockedOneDoesNot) {
  namespace fs = std::filesystem;
  GameScenario game;
  fs::copy(fs::path(EGRESS_SOURCE_DIR) / "levels", game.Dir().path() / "levels",
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  GameScenario::Device& d = game.AddDevice("a");
  {
    App::Scope scope(*d.app);
    ASSERT_TRUE(d.app->scenes().LoadScene("Tutorial"));
    ASSERT_TRUE(d.Room().ConnectUsingSettings());
  }
  ASSERT_TRUE(game.RunUntil([&] { return d.Room().IsConnected(); }));
  d.Room().JoinOrCreateRoom("tutorial", {});
  ASSERT_TRUE(game.RunUntil([&] { return d.Room().InRoom(); }));
  auto& nav = d.app->Service<nav::NavigationWorld>();
  game.RunFor(0.2);
  ASSERT_GT(nav.GateCount(), 0);
  Vector3 start = d.app->Find("Areas/SpawnArea_1")->transform().position();
  Vector3 fuse = d.app->Find("Marks/Fuse_1")->transform().position();
  auto reaches = [&] {
    nav::NavMeshPath path;
    nav.CalculatePath({start.x, 0, start.z}, {fuse.x, 0, fuse.z}, path);
    return path.status == nav::NavMeshPathStatus::PathComplete;
  };
  EXPECT_FALSE(reaches()) << "the red door is locked";
  int red = -1;
  for (int g = 0; g < nav.GateCount(); ++g)
    if (nav.Gate(g) && nav.Gate(g)->gameObject().name() == "Door_Red") red = g;
  ASSERT_GE(red, 0);
  EXPECT_GT(nav.GatePolygonCount(red), 0);
  {
    App::Scope scope(*d.app);
    core::GameManager::Instance()->SetPropertyBool(true, "RedKey");
  }
  game.RunFor(0.5);
  EXPECT_TRUE(reaches()) << "the red key is taken";
}

// Events no peer may send, or that name nothing here: ignored with a line that says why.
struct BadEvent {
  const char* name;
  uint8_t code;
  room::Value payload;
  const char* why;
};

class RefusedEvent : public DoorScenario, public ::testing::WithParamInterface<BadEvent> {};

TEST_P(RefusedEvent, ChangesNothingAndIsLogged) {
  const BadEvent& e = GetParam();
  GameScenario::Device& a = Enter("a");
  GameScenario::Device& b = Enter("b");
  ASSERT_FALSE(b.Room().IsMasterClient());
  b.Room().RaiseEvent(e.code, e.payload, room::EventReceivers::Others);
  game.RunFor(1.0);
  EXPECT_TRUE(a.app->log().Contains(e.why)) << e.name;
  for (int i = 0; i < 4; ++i)
    EXPECT_FALSE(Door(a, i).isOpen) << e.name << ": door " << i;
  EXPECT_FALSE(Drawer(a).isOpen) << e.name;
  EXPECT_FALSE(a.app->FindObjectOfType<world::DoorsController>()->initialised) << e.name;
}

using V = room::Value;
INSTANTIATE_TEST_SUITE_P(
    Doors, RefusedEvent,
    ::testing::Values(
        BadEvent{"EnemyOpenFromAPlayerWhoIsNotMaster", events::DoorOperated,
                 V(V::Array{101, true, true}), "only the master client opens doors for enemies"},
        BadEvent{"UnknownDoor", events::DoorOperated, V(V::Array{99, true, false}), "no door 99"},
        BadEvent{"DoorStateOfTheWrongKind", events::DoorOperated, V(V::Array{100, 1, false}),
                 "not [door, open, enemy]"},
        BadEvent{"ShortDoorEvent", events::DoorOperated, V(V::Array{100}),
                 "not [door, open, enemy]"},
        BadEvent{"UnknownDrawer", events::DrawerOperated, V(V::Array{1001, true}),
                 "no drawer 1001"},
        BadEvent{"DrawerEventNotAnArray", events::DrawerOperated, V(1000), "not [drawer, open]"},
        BadEvent{"OpenDoorsWithAnUnknownDoor", events::OpenDoors, V(V::IntArray{100, 140}),
                 "no door 140"},
        BadEvent{"OpenDoorsLongerThanTheLevel", events::OpenDoors,
                 V(V::IntArray{100, 101, 102, 103, 100}), "a list of 5 doors for a level of 4"},
        BadEvent{"OpenDoorsNotAList", events::OpenDoors, V(V::Array{100}), "not a list of doors"}),
    CaseName);

}  // namespace
}  // namespace egress::net::testing
