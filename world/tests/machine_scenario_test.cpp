// The machines of the shipped levels worked on several devices of one room: every press
// counted once, what each peer shows, what a later joiner finds, and how much of the
// room's buffer of calls the machines hold.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/Constants.h"
#include "core/GameManager.h"
#include "net/tests/GameScenario.h"
#include "net/tests/GameStartLevel.h"
#include "platform/pool/ObjectPool.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/room/NetworkView.h"
#include "world/AvatarTeleport.h"
#include "world/ButtonClick.h"
#include "world/DisableWhenActivated.h"
#include "world/DoorHandler.h"
#include "world/ESTrigger.h"
#include "world/FuseBoxHandler.h"
#include "world/GeneratorHandler.h"
#include "world/JunkSpawner.h"
#include "world/LevelProgress.h"
#include "world/PickUpItem.h"
#include "world/ReferenceHolder.h"
#include "world/ScannerHandler.h"
#include "world/TriggerClick.h"

namespace egress::world {
namespace {

using net::testing::GameScenario;
using Device = GameScenario::Device;
using Door = DoorHandler::DoorType;

// Few enough that a machine's calls, one per use, would fill the buffer in these tests.
constexpr uint32_t BufferCap = 30;

class MachineScenario : public ::testing::Test {
 protected:
  GameScenario game{0.05, [](roomserver::ServerConfig& c) { c.maxBufferedCalls = BufferCap; }};

  void SetUp() override {
    namespace fs = std::filesystem;
    fs::copy(fs::path(EGRESS_SOURCE_DIR) / "levels", game.Dir().path() / "levels",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    game.Dir().Write("levels/StartMenu.json", net::testing::StartMenu);
  }
  Device& Join(const std::string& name, const std::string& scene) {
    Device& d = game.JoinPrivate(name, "machines", scene);
    EXPECT_TRUE(GameScenario::InLevel(d, scene)) << name;
    return d;
  }
  template <class T>
  static T& Get(Device& d, const std::string& path) {
    GameObject* o = d.app->Find(path);
    EXPECT_NE(o, nullptr) << path;
    T* c = o ? o->GetComponent<T>() : nullptr;
    EXPECT_NE(c, nullptr) << path;
    return *c;
  }
  template <class T>
  static void Use(Device& d, const std::string& path, void (T::*act)()) {
    App::Scope scope(*d.app);
    (Get<T>(d, path).*act)();
  }
  static int RoomInt(Device& d, const std::string& key) {
    return room::GetValue(d.Room().CurrentRoom()->CustomProperties(), key).AsInt();
  }
  static void SetRoom(Device& d, const room::Properties& props) {
    App::Scope scope(*d.app);
    d.Room().SetRoomProperties(props);
  }
  static bool Green(Device& d, const std::string& path) {
    auto material = Get<Renderer>(d, path).sharedMaterial();
    return material && material->name == "GreenMat";
  }
  static Door DoorOf(Device& d, const std::string& mark) {
    return Get<DoorHandler>(d, "Marks/" + mark + "/Door").doorType;
  }
  static size_t LogCount(Device& d, const std::string& fragment) {
    size_t n = 0;
    for (const auto& line : d.app->log().Captured())
      if (line.find(fragment) != std::string::npos) ++n;
    return n;
  }
};

// Both buttons pressed in one frame on two devices: both count, and the first office door
// opens to players on both; a joiner finds the door open and the buttons pressed, and its
// taps on them count nothing.
TEST_F(MachineScenario, TwoButtonsInOneFrameOpenTheFirstOfficeDoor) {
  Device& a = Join("a", "AbandonedOffice");
  Device& b = Join("b", "AbandonedOffice");
  game.RunFor(0.5);
  ASSERT_EQ(DoorOf(a, "OfficeDoor_1"), Door::Closed);
  Use(a, "Marks/Button_1", &ButtonClick::OnButtonClicked);
  Use(b, "Marks/Button_2", &ButtonClick::OnButtonClicked);
  game.RunFor(1);
  for (Device* d : {&a, &b}) {
    EXPECT_EQ(RoomInt(*d, core::Constants::ButtonClick), 2) << d->name;
    EXPECT_EQ(DoorOf(*d, "OfficeDoor_1"), Door::Open) << d->name;
    EXPECT_EQ(DoorOf(*d, "OfficeDoor_2"), Door::Closed) << d->name << ": the triggers' door";
    EXPECT_TRUE(Green(*d, "Marks/OfficeDoorLamp_1")) << d->name;
    EXPECT_TRUE(Get<ButtonClick>(*d, "Marks/Button_1").wasClicked) << d->name;
  }

  Device& c = Join("c", "AbandonedOffice");
  game.RunFor(0.5);
  EXPECT_EQ(DoorOf(c, "OfficeDoor_1"), Door::Open);
  for (const char* button : {"Marks/Button_1", "Marks/Button_2"}) {
    EXPECT_TRUE(Green(c, button)) << button;
    EXPECT_TRUE(Get<ButtonClick>(c, button).wasClicked) << button;
    Use(c, button, &ButtonClick::OnButtonClicked);
  }
  game.RunFor(1);
  EXPECT_EQ(RoomInt(c, core::Constants::ButtonClick), 2);
}

// One button pressed by two players in one frame counts once; a joiner re-tapping it
// counts nothing more, and the other buttons stay as they were.
TEST_F(MachineScenario, AButtonCountsOnceHoweverOftenAndByWhomeverItIsTapped) {
  Device& a = Join("a", "AbandonedOffice");
  Device& b = Join("b", "AbandonedOffice");
  game.RunFor(0.5);
  Use(a, "Marks/Button_1", &ButtonClick::OnButtonClicked);
  Use(b, "Marks/Button_1", &ButtonClick::OnButtonClicked);
  game.RunFor(1);
  EXPECT_EQ(RoomInt(a, core::Constants::ButtonClick), 1);

  Device& c = Join("c", "AbandonedOffice");
  game.RunFor(0.5);
  EXPECT_TRUE(Get<ButtonClick>(c, "Marks/Button_1").wasClicked);
  EXPECT_FALSE(Get<ButtonClick>(c, "Marks/Button_2").wasClicked);
  EXPECT_FALSE(Green(c, "Marks/Button_2")) << "one press turns only its own button green";
  Use(c, "Marks/Button_1", &ButtonClick::OnButtonClicked);
  game.RunFor(1);
  for (Device* d : {&a, &b, &c}) {
    EXPECT_EQ(RoomInt(*d, core::Constants::ButtonClick), 1) << d->name;
    EXPECT_EQ(DoorOf(*d, "OfficeDoor_1"), Door::Closed) << d->name;
  }
}

// Three wall triggers open the second door; two do not.
TEST_F(MachineScenario, ThreeWallTriggersOpenTheSecondOfficeDoor) {
  Device& a = Join("a", "AbandonedOffice");
  Device& b = Join("b", "AbandonedOffice");
  game.RunFor(0.5);
  Use(a, "Marks/WallTrigger_1", &TriggerClick::OnButtonClicked);
  Use(b, "Marks/WallTrigger_2", &TriggerClick::OnButtonClicked);
  game.RunFor(1);
  EXPECT_EQ(RoomInt(a, core::Constants::TriggerClick), 2);
  EXPECT_EQ(DoorOf(b, "OfficeDoor_2"), Door::Closed);
  EXPECT_FALSE(Green(b, "Marks/WallTrigger_3"));
  Use(b, "Marks/WallTrigger_3", &TriggerClick::OnButtonClicked);
  game.RunFor(1);
  for (Device* d : {&a, &b}) {
    EXPECT_EQ(RoomInt(*d, core::Constants::TriggerClick), 3) << d->name;
    EXPECT_EQ(DoorOf(*d, "OfficeDoor_2"), Door::Open) << d->name;
    EXPECT_EQ(DoorOf(*d, "OfficeDoor_1"), Door::Closed) << d->name;
  }
}

// A press event that names no object, or is not a list of one name, presses nothing.
TEST_F(MachineScenario, AMalformedPressEventPressesNothing) {
  Device& a = Join("a", "AbandonedOffice");
  Device& b = Join("b", "AbandonedOffice");
  game.RunFor(0.5);
  const room::Value payloads[] = {
      room::Value("Button_1"),
      room::Value(room::Value::Array{}),
      room::Value(room::Value::Array{room::Value(1)}),
      room::Value(room::Value::Array{room::Value("Button_1"), room::Value("Button_2")}),
      room::Value(room::Value::Array{room::Value("NoSuchButton")}),
  };
  for (const room::Value& payload : payloads) {
    App::Scope scope(*b.app);
    b.Room().RaiseEvent(core::Constants::ButtonClickEventCode, payload, room::EventReceivers::All);
  }
  game.RunFor(1);
  for (Device* d : {&a, &b}) {
    EXPECT_FALSE(Get<ButtonClick>(*d, "Marks/Button_1").wasClicked) << d->name;
    EXPECT_EQ(RoomInt(*d, core::Constants::ButtonClick), 0) << d->name;
  }
  // Each of the two buttons turns away each of the four that are not one name.
  EXPECT_EQ(LogCount(a, "without one object name, ignored"), 8u);
}

// An electrical switch unlocks its own door for everybody, and a joiner finds the switch
// thrown and the door unlocked.
TEST_F(MachineScenario, ASwitchUnlocksItsDoorForEverybodyAndLaterJoiners) {
  Device& a = Join("a", "ElectricalStation");
  Device& b = Join("b", "ElectricalStation");
  game.RunFor(0.5);
  ASSERT_EQ(DoorOf(a, "Door_Switch_1"), Door::Closed);
  Use(b, "Marks/ElectricalSwitch_1", &ESTrigger::OnButtonClicked);
  game.RunFor(1);
  for (Device* d : {&a, &b}) {
    EXPECT_EQ(DoorOf(*d, "Door_Switch_1"), Door::Open) << d->name;
    EXPECT_EQ(DoorOf(*d, "Door_Switch_2"), Door::Closed) << d->name;
    EXPECT_TRUE(Green(*d, "Marks/SwitchLamp_1")) << d->name;
  }
  Device& c = Join("c", "ElectricalStation");
  game.RunFor(0.5);
  EXPECT_EQ(DoorOf(c, "Door_Switch_1"), Door::Open);
  EXPECT_TRUE(Get<ESTrigger>(c, "Marks/ElectricalSwitch_1").wasClicked);
  EXPECT_TRUE(
      room::GetValue(c.Room().CurrentRoom()->CustomProperties(), "ElectricalSwitch_1").AsBool());
}

// Every flag a switch of the shipped levels keeps in the room is level progress, cleared
// when the next level loads (else the next lap would find the switches pressed).
TEST_F(MachineScenario, EverySwitchFlagIsClearedWithTheLevel) {
  for (const char* scene : {"AbandonedOffice", "ElectricalStation"}) {
    Device& d = Join(std::string("p") + scene, scene);
    App::Scope scope(*d.app);
    auto switches = d.app->FindObjectsOfType<ClickableSwitch>();
    EXPECT_GE(switches.size(), 3u) << scene;
    for (ClickableSwitch* s : switches)
      EXPECT_TRUE(IsLevelProgressKey(s->PressedKey())) << scene << ": " << s->PressedKey();
    d.Room().LeaveRoom();
    game.RunFor(1);
  }
}

// The exit the room opened has its wall taken away on every peer; the other stays walled.
TEST_F(MachineScenario, AnOpenedExitLosesItsWall) {
  Device& a = Join("a", "ElectricalStation");
  Device& b = Join("b", "ElectricalStation");
  game.RunFor(0.5);
  for (Device* d : {&a, &b}) {
    GameObject* exits = d->app->Find("Exits");
    ASSERT_NE(exits, nullptr);
    int open = 0;
    for (int k = 0; k < exits->transform().childCount(); ++k) {
      GameObject& exit = exits->transform().GetChild(k)->gameObject();
      auto* hider = exit.GetComponent<DisableWhenActivated>();
      ASSERT_NE(hider, nullptr) << exit.name();
      ASSERT_EQ(hider->objects.size(), 1u);
      EXPECT_NE(exit.activeSelf(), hider->objects[0]->activeSelf()) << d->name << " " << k;
      open += exit.activeSelf();
    }
    EXPECT_EQ(open, 1) << d->name;
  }
}

// The fuse box with three fuses found, used many times over by two players: all four
// slots and the end trigger on every peer and on a later joiner, the scanner light green,
// and one buffered call for the box however often it was used.
TEST_F(MachineScenario, AFullFuseBoxShowsForLaterJoinersFromOneBufferedCall) {
  Device& a = Join("a", "ElectricalStation");
  Device& b = Join("b", "ElectricalStation");
  game.RunFor(0.5);
  const std::string box = "Marks/FuseBox";
  for (int fuses = 1; fuses <= 3; ++fuses) {
    SetRoom(a, {{"Fuse", room::Value(fuses)}});
    game.RunFor(0.5);
    for (int use = 0; use < int(BufferCap); ++use) {
      Device& d = use % 2 ? a : b;
      App::Scope scope(*d.app);
      Get<FuseBoxHandler>(d, box).ShowFuse(fuses);
    }
    game.RunFor(0.5);
    EXPECT_EQ(Get<FuseBoxHandler>(a, box).GetFuseCount(), fuses + 1);
  }
  EXPECT_FALSE(a.app->log().Contains("maxBufferedCalls"));
  EXPECT_FALSE(b.app->log().Contains("maxBufferedCalls"));

  Device& c = Join("c", "ElectricalStation");
  game.RunFor(0.5);
  for (Device* d : {&a, &b, &c}) {
    auto& fuseBox = Get<FuseBoxHandler>(*d, box);
    EXPECT_EQ(fuseBox.GetFuseCount(), 4) << d->name;
    EXPECT_TRUE(fuseBox.fuse4Inserted) << d->name;
    EXPECT_TRUE(d->app->Find(box + "/Fuse_4")->activeSelf()) << d->name;
    EXPECT_TRUE(Green(*d, box + "/Light_4")) << d->name;
    EXPECT_TRUE(d->app->Find("Marks/FuseBox/EndTrigger")->activeSelf()) << d->name;
    Material* halo = Get<ScannerHandler>(*d, "Marks/ScannerLight").HaloMaterial();
    EXPECT_EQ(halo->emissionColor(), Color(0, 1, 0, 1)) << d->name;
  }
  EXPECT_EQ(LogCount(c, "RPC_HandleFuseBox "), 1u) << "the joiner replays one fill";
}

// A fill larger than one past the fuses found is a forgery: no slot fills. A partial box
// reaches a joiner as it stands.
TEST_F(MachineScenario, AFillBeyondTheFusesFoundIsIgnored) {
  Device& a = Join("a", "ElectricalStation");
  Device& b = Join("b", "ElectricalStation");
  game.RunFor(0.5);
  SetRoom(a, {{"Fuse", room::Value(1)}});
  game.RunFor(0.5);
  {
    App::Scope scope(*b.app);
    auto* view = Get<FuseBoxHandler>(b, "Marks/FuseBox").GetComponent<room::NetworkView>();
    view->Rpc("RPC_HandleFuseBox", room::RpcTarget::ToAll, {room::Value(4)});
    view->Rpc("RPC_HandleFuseBox", room::RpcTarget::ToAll, {room::Value("4")});
  }
  game.RunFor(0.5);
  EXPECT_EQ(Get<FuseBoxHandler>(a, "Marks/FuseBox").GetFuseCount(), 0);
  EXPECT_FALSE(Get<FuseBoxHandler>(a, "Marks/FuseBox").endTrigger->activeSelf());
  EXPECT_TRUE(a.app->log().Contains("with 1 fuses found, ignored"));
  EXPECT_TRUE(a.app->log().Contains("without one whole number, ignored"));

  {
    App::Scope scope(*a.app);
    Get<FuseBoxHandler>(a, "Marks/FuseBox").ShowFuse(1);
  }
  game.RunFor(0.5);
  Device& c = Join("c", "ElectricalStation");
  game.RunFor(0.5);
  EXPECT_EQ(Get<FuseBoxHandler>(c, "Marks/FuseBox").GetFuseCount(), 2);
  EXPECT_FALSE(Get<FuseBoxHandler>(c, "Marks/FuseBox").endTrigger->activeSelf());
}

// Started over and over, the generator runs on every peer and on a joiner, from one
// buffered call; a start while nobody has fuel is refused.
TEST_F(MachineScenario, TheGeneratorRunsForLaterJoinersFromOneBufferedCall) {
  Device& a = Join("a", "ElectricalStation");
  Device& b = Join("b", "ElectricalStation");
  game.RunFor(0.5);
  const std::string generator = "Marks/Generator";
  Use(b, generator, &GeneratorHandler::StartGenerator);
  game.RunFor(0.5);
  EXPECT_FALSE(Get<GeneratorHandler>(a, generator).IsRunning()) << "no fuel, no start";
  EXPECT_TRUE(a.app->log().Contains("while nobody has found fuel, ignored"));

  SetRoom(a, {{"Fuel", room::Value(true)}});
  game.RunFor(0.5);
  for (int start = 0; start < int(BufferCap) * 2; ++start)
    Use(start % 2 ? a : b, generator, &GeneratorHandler::StartGenerator);
  game.RunFor(0.5);
  Device& c = Join("c", "ElectricalStation");
  game.RunFor(0.5);
  for (Device* d : {&a, &b, &c})
    EXPECT_TRUE(Get<GeneratorHandler>(*d, generator).IsRunning()) << d->name;
  EXPECT_FALSE(c.app->log().Contains("while nobody has found fuel"));
  EXPECT_FALSE(b.app->log().Contains("maxBufferedCalls"));
}

// Junk lies at a spawner for the local player alone while the player is near it on the
// same floor, goes back to the pool when the player walks off, and a pick-up ends the
// spawner.
TEST_F(MachineScenario, JunkLiesForTheNearPlayerOnItsFloorAndGoesWithThePickUp) {
  Device& a = Join("a", "Level0");
  Device& b = Join("b", "Level0");
  game.RunFor(0.5);
  App::Scope scope(*a.app);
  auto& spawner = Get<JunkSpawner>(a, "Marks/JunkSpawner_1");
  Vector3 at = spawner.transform().position();
  GameObject& avatar = *core::GameManager::Instance()->ReferenceHolder->character;
  auto walkTo = [&](Vector3 p) {
    TeleportAvatar(avatar, p);
    game.RunFor(0.5);
  };
  walkTo(at + Vector3{80, 0, 80});
  ASSERT_FALSE(spawner.spawned);
  walkTo(at + Vector3{1.5f, 0, 0});
  ASSERT_TRUE(spawner.spawned) << "the player came near";
  GameObject* junk = spawner.spawned.Get();
  EXPECT_TRUE(junk->CompareTag("Stone"));
  EXPECT_EQ(junk->GetComponent<PickUpItem>()->junkSpawner.Get(), &spawner.gameObject());
  EXPECT_FALSE(Get<JunkSpawner>(b, "Marks/JunkSpawner_1").spawned) << "nothing on b's device";

  walkTo(at + Vector3{80, 0, 80});
  EXPECT_FALSE(spawner.spawned) << "the player walked off";
  EXPECT_FALSE(a.app->Service<ObjectPool>().IsSpawned(junk));

  // Another floor: 3.5 m above or below the zone around the player, the spawner makes
  // nothing.
  walkTo(at + Vector3{1.5f, 0, 0});
  walkTo(at + Vector3{80, 0, 80});
  float zoneAbove = avatar.transform().Find("ScannerZone")->localPosition().y;
  for (float up : {3.5f, -3.5f}) {
    Vector3 raised = at + Vector3{0, zoneAbove + up - at.y, 0};
    spawner.transform().set_position(raised);
    walkTo(at + Vector3{1.5f, -at.y, 0});
    EXPECT_FALSE(spawner.spawned) << up;
    walkTo(at + Vector3{80, 0, 80});
  }
  walkTo(at + Vector3{80, 0, 80});
  spawner.transform().set_position(at);
  walkTo(at + Vector3{1.5f, 0, 0});
  ASSERT_TRUE(spawner.spawned);
  spawner.spawned->GetComponent<PickUpItem>()->DeSpawn();
  game.RunFor(0.1);
  EXPECT_EQ(a.app->Find("Marks/JunkSpawner_1"), nullptr) << "picked up, the spawner goes";
}

}  // namespace
}  // namespace egress::world
