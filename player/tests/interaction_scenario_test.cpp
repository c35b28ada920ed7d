// Taps of players in the shipped levels, on several devices of one room: what each screen
// shows, what the room holds, and what a later joiner finds.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "core/GameManager.h"
#include "net/tests/GameScenario.h"
#include "net/tests/GameStartLevel.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/character/CameraController.h"
#include "platform/input/Input.h"
#include "platform/math/Mathf.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Camera.h"
#include "platform/render/Outline.h"
#include "platform/room/NetworkView.h"
#include "platform/ui/Button.h"
#include "platform/ui/RichText.h"
#include "platform/ui/Text.h"
#include "player/InteractionHandler.h"
#include "player/SyncPlayer.h"
#include "player/tests/TapScenario.h"
#include "world/AvatarNetworkLink.h"
#include "world/AvatarTeleport.h"
#include "world/DoorHandler.h"
#include "world/DrawerHandler.h"
#include "world/FuseBoxHandler.h"
#include "world/GeneratorHandler.h"
#include "world/KeyType.h"
#include "world/ReferenceHolder.h"

namespace egress::player {
namespace {

using net::testing::GameScenario;
using Device = GameScenario::Device;

constexpr const char* Green = "<color=#03FF00>";

class Interaction : public testing::TapScenario {};

// The crowbar, the planks and the iron key of CaveSystem: planks stay until somebody has
// the crowbar, its taker is announced on every screen, and a player who joins afterwards
// finds neither planks nor key.
TEST_F(Interaction, TheCrowbarTakesDownThePlanksAndTheKeyGoesForEverybody) {
  Device& a = Join("a");
  Device& b = Join("b");
  game.RunFor(0.5);

  Tap(a, "Marks/WoodenPlanks_1");
  EXPECT_EQ(HelpShown(a), "No one has picked up the CrowBar yet");
  EXPECT_EQ(HelpShown(b), "") << "the help is for the tapping player only";
  EXPECT_TRUE(Present(b, "Marks/WoodenPlanks_1"));

  Tap(a, "Marks/CrowBar");
  EXPECT_TRUE(RoomFlag(b, "CrowBar"));
  for (Device* d : {&a, &b})
    EXPECT_EQ(Count(d->name, std::string(Green) + "a</color> picked up CrowBar"), 1u) << d->name;

  Tap(b, "Marks/WoodenPlanks_1");
  game.RunFor(0.5);
  EXPECT_FALSE(Present(a, "Marks/WoodenPlanks_1"));
  EXPECT_FALSE(Present(b, "Marks/WoodenPlanks_1"));

  Tap(b, "Marks/Key_Iron");
  game.RunFor(0.5);
  EXPECT_TRUE(RoomFlag(a, "IronKey"));
  EXPECT_EQ(Count("a", std::string(Green) + "b</color> picked up IronKey"), 1u);

  Device& c = Join("c");
  game.RunFor(1);
  EXPECT_FALSE(Present(c, "Marks/WoodenPlanks_1"));
  EXPECT_TRUE(Present(c, "Marks/WoodenPlanks_2"));
  for (size_t i = 0; i < game.Count(); ++i)
    EXPECT_TRUE(game[i].app->FindObjectsOfType<world::KeyType>(true).empty()) << game[i].name;
}

// Fuses through taps, 50 ms each way: one fuse tapped by both in one frame is counted and
// announced once; two fuses tapped by the two within one round trip make 2 more.
TEST_F(Interaction, FusesTappedAtOnceCountOncePerFuse) {
  Device& a = Join("a", "ElectricalStation");
  Device& b = Join("b", "ElectricalStation");
  game.RunFor(0.5);
  auto tapBoth = [&](const char* forA, const char* forB) {
    ASSERT_TRUE(TouchDown(a, forA));
    ASSERT_TRUE(TouchDown(b, forB));
    game.Step();
    Lift(a);
    Lift(b);
    game.RunFor(1);
  };
  tapBoth("Marks/Fuse_1", "Marks/Fuse_1");
  EXPECT_EQ(core::GameManager::Instance(*a.app)->GetRoomPropertyInt("Fuse"), 1);
  for (Device* d : {&a, &b})
    EXPECT_EQ(Count(d->name, "picked up Fuse X"), 1u) << d->name;
  EXPECT_FALSE(Present(a, "Marks/Fuse_1"));

  tapBoth("Marks/Fuse_2", "Marks/Fuse_3");
  EXPECT_EQ(core::GameManager::Instance(*b.app)->GetRoomPropertyInt("Fuse"), 3);
  for (Device* d : {&a, &b}) {
    EXPECT_EQ(Count(d->name, "picked up Fuse X2"), 1u) << d->name;
    EXPECT_EQ(Count(d->name, "picked up Fuse X3"), 1u) << d->name;
  }
}

// A notification on a's avatar comes only from a: b's forgery is ignored on every device,
// with a log line. a's own lines show markup only around a's name.
TEST_F(Interaction, AnAvatarSpeaksOnlyForItsOwnerAndOnlyItsNameIsMarkup) {
  Device& a = Join("<color=#FF0000>a");
  Device& b = Join("b");
  game.RunFor(0.5);
  int32_t aView = Registry(a)->character->GetComponent<room::NetworkView>()->ViewId();
  {
    App::Scope scope(*b.app);
    b.Room().FindView(aView)->Rpc("RPC_SendNotification", room::RpcTarget::ToAll,
                                  {room::Value("<color=#03FF00>a</color> picked up IronKey")});
  }
  game.RunFor(0.5);
  for (Device* d : {&a, &b}) {
    EXPECT_EQ(Count(d->name, "IronKey"), 0u) << d->name;
    EXPECT_TRUE(d->app->log().Contains("RPC_SendNotification from actor")) << d->name;
  }

  Tap(a, "Marks/CrowBar");
  std::string name = std::string(Green) + ui::LiteralText("<color=#FF0000>a") + "</color>";
  EXPECT_EQ(Count("b", name + " picked up CrowBar"), 1u);
  {
    App::Scope scope(*a.app);
    Hands(a).CheckEscapeCondition();  // not yet: nothing is sent
    Registry(a)->character->GetComponent<room::NetworkView>()->Rpc(
        "RPC_SendNotification", room::RpcTarget::ToAll, {room::Value(name + " took <b>all</b>")});
  }
  game.RunFor(0.5);
  EXPECT_EQ(Count("b", name + ui::LiteralText(" took <b>all</b>")), 1u);
  EXPECT_EQ(Count("b", "You can escape now!"), 0u);
}

// A player who cannot act (dead, pinned by a trap) taps in vain, whatever the row; the same
// taps work once the player can act again.
TEST_F(Interaction, NoRowActsOnATapWhilePlayerCannotAct) {
  Device& a = Join("a");
  game.RunFor(0.5);
  auto* gm = core::GameManager::Instance(*a.app);
  struct Row {
    const char* target;
    std::function<bool()> done;  // the tap's effect is there
  };
  int stonesBefore = gm->junkNo;
  const Row rows[] = {
      {"Marks/CrowBar", [&] { return RoomFlag(a, "CrowBar"); }},
      {"Marks/WoodenPlanks_2", [&] { return !Present(a, "Marks/WoodenPlanks_2"); }},
      {"Marks/StonePile_1", [&] { return gm->junkNo > stonesBefore; }},
      {"Marks/Coin_1", [&] { return !Present(a, "Marks/Coin_1"); }},
      {"Hide/Crevice_1", [&] { return Hands(a).GetComponent<SyncPlayer>()->isHiding; }},
  };
  SyncPlayer& sync = *Hands(a).GetComponent<SyncPlayer>();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.target);
    sync.canInput = false;
    Tap(a, row.target);
    EXPECT_FALSE(row.done());
    sync.canInput = true;
    Tap(a, row.target);
    EXPECT_TRUE(row.done());
    game.RunFor(2.5);  // the help box goes
  }
}

// The hiding time limit: "Exiting in " 15 down to 1, then out where the player stood. A
// player who leaves and hides again within a second keeps the whole 15 s of the new spot.
TEST_F(Interaction, HidingLastsFifteenSecondsFromTheLatestSpot) {
  Device& a = Join("a");
  Device& b = Join("b");
  game.RunFor(0.5);
  InteractionHandler& hands = Hands(a);
  SyncPlayer& sync = *hands.GetComponent<SyncPlayer>();
  ASSERT_TRUE(TouchDown(a, "Hide/Crevice_1"));
  Vector3 stood = Registry(a)->character->transform().position();
  game.Step();
  Lift(a);
  game.RunFor(0.5);
  ASSERT_TRUE(sync.isHiding);
  EXPECT_EQ(HelpShown(a), "Exiting in 15");
  game.RunFor(3);
  EXPECT_EQ(HelpShown(a), "Exiting in 12");
  {
    App::Scope scope(*a.app);  // the hide menu's way out
    Registry(a)->hideMenu->GetComponentInChildren<ui::Button>(true)->onClick.Invoke();
  }
  game.RunFor(0.25);  // the avatar settles out of the spot
  EXPECT_FALSE(sync.isHiding);
  EXPECT_LT((Registry(a)->character->transform().position() - stood).Magnitude(), 0.05f)
      << "out where the player stood";
  // Into the next spot before the first spot's time limit ticks again.
  ASSERT_TRUE(TouchDown(a, "Hide/Crevice_2"));
  stood = Registry(a)->character->transform().position();
  game.Step();
  Lift(a);
  game.Step();
  ASSERT_TRUE(sync.isHiding);
  game.RunFor(13);
  EXPECT_TRUE(sync.isHiding) << "the first spot's time limit must not end the second";
  EXPECT_TRUE(HelpShown(a).starts_with("Exiting in ")) << HelpShown(a);
  ASSERT_TRUE(game.RunUntil([&] { return !sync.isHiding; }, 3));
  EXPECT_EQ(HelpShown(a), "");
  EXPECT_LT((Registry(a)->character->transform().position() - stood).Magnitude(), 0.05f)
      << "out where the player stood before the second spot";
  (void)b;
}

// The taker of the last flag the way out needs tells everybody they can escape; the same
// taker before it does not.
TEST_F(Interaction, TheLastFlagOfTheWayOutIsAnnouncedToAll) {
  Device& a = Join("a");
  Device& b = Join("b");
  game.RunFor(0.5);
  Tap(a, "Marks/CrowBar");
  EXPECT_EQ(Count("b", "You can escape now!"), 0u);
  {
    App::Scope scope(*a.app);
    auto* gm = core::GameManager::Instance();
    for (const char* flag : {"Generator", "IdCard", "FuseBox"})
      gm->SetPropertyBool(true, flag);
  }
  game.RunFor(0.5);
  Tap(b, "Marks/Key_Iron");
  game.RunFor(0.5);
  for (Device* d : {&a, &b}) {
    EXPECT_EQ(Count(d->name, "You can escape now!"), 1u) << d->name;
    world::ReferenceHolder* r = Registry(*d);
    EXPECT_TRUE(r->canEscape) << d->name;
    EXPECT_EQ(r->NotiText->text, "You can escape now!") << d->name;
  }
}

// The fuse box's main switch comes up with its fourth slot; whoever throws it first takes
// the room's "FuseBox", and when that is the last of the way out's four flags, everybody
// reads that they can escape.
TEST_F(Interaction, TheFullFuseBoxsSwitchTakesTheLastFlagOfTheWayOut) {
  Device& a = Join("a", "ElectricalStation");
  Device& b = Join("b", "ElectricalStation");
  game.RunFor(0.5);
  const std::string box = "Marks/FuseBox", main = "Marks/FuseBox/EndTrigger";
  {
    App::Scope scope(*b.app);
    b.Room().SetRoomProperties({{"Fuse", room::Value(2)},
                                {"IronKey", room::Value(true)},
                                {"Generator", room::Value(true)},
                                {"IdCard", room::Value(true)}});
  }
  game.RunFor(0.5);
  Tap(a, box);
  EXPECT_FALSE(Present(b, main)) << "three slots of four";
  {
    App::Scope scope(*b.app);
    b.Room().SetRoomProperties({{"Fuse", room::Value(3)}});
  }
  game.RunFor(2.5);
  Tap(a, box);
  for (Device* d : {&a, &b})
    EXPECT_TRUE(Present(*d, main)) << d->name;
  EXPECT_FALSE(RoomFlag(a, "FuseBox")) << "filling the box is not throwing its switch";
  EXPECT_EQ(Count("a", "You can escape now!"), 0u);
  Tap(b, main);
  Tap(a, main);
  game.RunFor(0.5);
  for (Device* d : {&a, &b}) {
    EXPECT_TRUE(RoomFlag(*d, "FuseBox")) << d->name;
    EXPECT_EQ(Count(d->name, std::string(Green) + "b</color> picked up FuseBox"), 1u) << d->name;
    EXPECT_EQ(Count(d->name, "picked up FuseBox"), 1u) << d->name << ": taken once";
    EXPECT_EQ(Count(d->name, "You can escape now!"), 1u) << d->name;
    EXPECT_EQ(Registry(*d)->NotiText->text, "You can escape now!") << d->name;
  }
}

// A door of a kind, or a drawer, put on a's device beside a way point of the level.
template <class T>
T& PutBeside(Device& d, const char* name, const char* tag, const char* wayPoint, Vector3 offset) {
  App::Scope scope(*d.app);
  GameObject* o = d.app->CreateObject(name);
  o->set_tag(tag);
  o->transform().set_position(d.app->Find(wayPoint)->transform().position() + offset);
  auto* box = o->AddComponent<physics::BoxCollider>();
  box->set_size({1.2f, 2.2f, 0.1f});
  box->set_center({0, 1.1f, 0});
  o->AddComponent<AudioSource>();
  return *o->AddComponent<T>();
}

// A door locked for a player tells why and rattles until somebody has its key, then opens;
// a Closed door never opens for a player; a drawer slides out.
TEST_F(Interaction, DoorsOpenForAPlayerOnceTheirKeyIsTakenAndDrawersSlide) {
  Device& a = Join("a");
  game.RunFor(0.5);
  auto& red =
      PutBeside<world::DoorHandler>(a, "RedTestDoor", "Door", "WayPoints/WP_001", {0, 0, 0});
  red.doorType = world::DoorHandler::DoorType::RedDoor;
  red.doorLocked = "DoorLocked";
  auto& shut =
      PutBeside<world::DoorHandler>(a, "ShutTestDoor", "Door", "WayPoints/WP_002", {0, 0, 0});
  shut.doorType = world::DoorHandler::DoorType::Closed;
  auto& drawer =
      PutBeside<world::DrawerHandler>(a, "TestDrawer", "Drawer", "WayPoints/WP_003", {0, 0, 0});
  game.Step();
  RecordingAudioBackend& heard = *a.app->Service<AudioSystem>().recorder();
  heard.Clear();

  Tap(a, "RedTestDoor");
  EXPECT_EQ(HelpShown(a), "No one has picked up the Red Key yet");
  EXPECT_FALSE(red.isOpen || red.isDoorOperating);
  ASSERT_FALSE(heard.played.empty());
  EXPECT_EQ(heard.played.back().clip, "DoorLocked");
  {
    App::Scope scope(*a.app);
    core::GameManager::Instance()->SetPropertyBool(true, "RedKey");  // somebody has it
  }
  game.RunFor(2.5);
  Tap(a, "RedTestDoor");
  game.RunFor(1);
  EXPECT_TRUE(red.isOpen);

  Tap(a, "ShutTestDoor");
  EXPECT_EQ(HelpShown(a), "This door is currently Locked");
  game.RunFor(1);
  EXPECT_FALSE(shut.isOpen);

  Tap(a, "TestDrawer");
  game.RunFor(1);
  EXPECT_TRUE(drawer.isOpen);
}

// The kitty wants four toys: with fewer it says so and stays (it is the house's only way
// out); with four, a tap on it takes every player into the next level, each with one
// avatar of each player.
TEST_F(Interaction, TheKittyWithFourToysEndsTheLevelForEverybody) {
  Device& a = Join("a", "KittysHouse");
  Device& b = Join("b", "KittysHouse");
  game.RunFor(0.5);
  auto setToys = [&](int toys) {
    App::Scope scope(*a.app);
    core::GameManager::Instance()->SetPropertyInt(toys, "Toy");
    game.RunFor(0.5);
  };
  setToys(3);
  Tap(a, "Marks/Kitty");
  EXPECT_EQ(HelpShown(a), "Kitty needs more toys");
  game.RunFor(2);
  for (Device* d : {&a, &b}) {
    EXPECT_TRUE(Present(*d, "Marks/Kitty")) << d->name << ": the kitty is still there";
    EXPECT_EQ(d->app->scenes().GetActiveScene().name, "KittysHouse") << d->name;
  }
  setToys(4);
  Tap(b, "Marks/Kitty");
  ASSERT_TRUE(game.RunUntil([&] {
    return GameScenario::InLevel(a, "LevelEnd") && GameScenario::InLevel(b, "LevelEnd");
  }));
  game.RunFor(1);
  for (Device* d : {&a, &b}) {
    EXPECT_EQ(d->app->FindObjectsOfType<world::AvatarNetworkLink>().size(), 2u) << d->name;
    EXPECT_FALSE(RoomFlag(*d, "Toy")) << d->name << ": the toys were this level's";
  }
}

// The ID-card scanner lets a player out once somebody holds the card: the others read who
// escaped, and the player leaves the room.
TEST_F(Interaction, TheScannerLetsAPlayerOutOnceTheIdCardIsTaken) {
  Device& a = Join("a");
  Device& b = Join("b");
  game.RunFor(0.5);
  PutBeside<Outline>(a, "TestScanner", InteractionHandler::ScannerTag, "WayPoints/WP_004", {});
  Tap(a, "TestScanner");
  EXPECT_EQ(HelpShown(a), "No one has picked up the Id Card yet");
  EXPECT_TRUE(a.Room().InRoom());
  {
    App::Scope scope(*b.app);
    core::GameManager::Instance()->SetPropertyBool(true, "IdCard");
  }
  game.RunFor(2.5);
  Tap(a, "TestScanner");
  game.RunFor(1);
  EXPECT_EQ(Count("b", std::string(Green) + "a</color> has escaped "), 1u);
  EXPECT_EQ(Count("a", "has escaped"), 0u) << "the escaping player is not told";
  EXPECT_FALSE(a.Room().InRoom());
  EXPECT_TRUE(b.Room().InRoom());
}

// The machines of ElectricalStation by tap: the fuse box and the generator first tell
// what the team lacks; with fuel the generator starts and its starter is announced, with
// fuses the box fills; a switch opens its door.
TEST_F(Interaction, MachinesTellWhatIsMissingThenWorkForEverybody) {
  Device& a = Join("a", "ElectricalStation");
  Device& b = Join("b", "ElectricalStation");
  game.RunFor(0.5);
  Tap(a, "Marks/FuseBox");
  EXPECT_EQ(HelpShown(a), "No one has picked up the Fuse");
  game.RunFor(2.5);
  Tap(a, "Marks/Generator");
  EXPECT_EQ(HelpShown(a), "No one has picked up the Fuel yet");
  EXPECT_FALSE(RoomFlag(a, "Generator"));
  {
    App::Scope scope(*b.app);
    b.Room().SetRoomProperties({{"Fuel", room::Value(true)}, {"Fuse", room::Value(2)}});
  }
  game.RunFor(2.5);
  Tap(a, "Marks/Generator");
  Tap(a, "Marks/FuseBox");
  EXPECT_TRUE(RoomFlag(b, "Generator"));
  EXPECT_EQ(Count("b", std::string(Green) + "a</color> has started the generator "), 1u);
  auto* box = b.app->Find("Marks/FuseBox")->GetComponent<world::FuseBoxHandler>();
  EXPECT_EQ(box->GetFuseCount(), 3);
  auto* generator = b.app->Find("Marks/Generator")->GetComponent<world::GeneratorHandler>();
  EXPECT_TRUE(generator->IsRunning());

  Tap(b, "Marks/ElectricalSwitch_2");
  auto* door = a.app->Find("Marks/Door_Switch_2/Door")->GetComponent<world::DoorHandler>();
  EXPECT_EQ(door->doorType, world::DoorHandler::DoorType::Open);
}

// Every button and wall trigger of the office can be tapped, and each tap counts once.
TEST_F(Interaction, TheOfficeButtonsAndTriggersCountATapEach) {
  Device& a = Join("a", "AbandonedOffice");
  game.RunFor(0.5);
  const std::pair<const char*, const char*> switches[] = {
      {"Marks/Button_1", "ButtonClick"},       {"Marks/Button_2", "ButtonClick"},
      {"Marks/WallTrigger_1", "TriggerClick"}, {"Marks/WallTrigger_2", "TriggerClick"},
      {"Marks/WallTrigger_3", "TriggerClick"},
  };
  for (const auto& [path, counter] : switches) {
    int before = core::GameManager::Instance(*a.app)->GetRoomPropertyInt(counter);
    Tap(a, path);
    Tap(a, path);
    EXPECT_EQ(core::GameManager::Instance(*a.app)->GetRoomPropertyInt(counter), before + 1) << path;
  }
  for (const char* door : {"Marks/OfficeDoor_1/Door", "Marks/OfficeDoor_2/Door"})
    EXPECT_EQ(a.app->Find(door)->GetComponent<world::DoorHandler>()->doorType,
              world::DoorHandler::DoorType::Open)
        << door;
}

}  // namespace
}  // namespace egress::player
