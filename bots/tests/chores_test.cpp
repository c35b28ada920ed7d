// A bot's hands and errands on a small yard: the view turned through the look axes, taps
// at the centre of the screen cast from the main camera, and what the bot makes of the
// result (a door that opens or stays shut, an item that goes, a drawer that slides out).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bots/tests/BotStage.h"
#include "platform/input/Input.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Camera.h"
#include "platform/ui/Text.h"
#include "world/ReferenceHolder.h"

namespace egress::bots {
namespace {

using ::testing::ElementsAre;
using testing::Frame;
using ::testing::IsEmpty;
using ::testing::Pair;

// The game's side of a tap is played by the yard itself: the ray of the tapped screen
// point from the main camera, 3 m long, opens a door (its panel turns into a trigger)
// unless it is locked, takes a key, coin or stone away, slides a drawer out.
class Yard : public testing::BotStage {
 protected:
  std::vector<std::string> tapped;  // what each tap hit, by name
  bool doorsLocked = false;

  Yard() {
    App::Scope scope(app);
    Box("Floor", "Untagged", {0, -0.5f, 0}, {40, 1, 40});
    app.Service<input::Input>().fingerTap.Subscribe([this](const input::Finger& f) { Tap(f); });
  }

  void Tap(const input::Finger& f) {
    Ray ray;
    if (!Camera::MainScreenPointToRay(app, f.startScreenPosition, ray)) return;
    auto hit = app.Service<physics::PhysicsWorld>().Raycast(ray, 3.0f);
    if (!hit) {
      tapped.push_back("nothing");
      return;
    }
    GameObject* o = hit->gameObject();
    tapped.push_back(o->name());
    if (o->CompareTag("Door") && !doorsLocked)
      o->GetComponent<physics::BoxCollider>()->set_isTrigger(true);
    else if (o->CompareTag("Key") || o->CompareTag("Coin") || o->CompareTag("Stone"))
      app.Destroy(o);
    else if (o->CompareTag("Drawer"))
      o->transform().set_position(o->transform().position() + Vector3{0, 0, 0.5f});
  }
};

TEST_F(Yard, AClosedDoorInTheWayIsTurnedToAndTappedOpen) {
  // Across the way, which runs to the front right: out of the view until it turns.
  GameObject* door = Box("Door_1", "Door", {1, 1.05f, 1}, {0.6f, 2.1f, 0.6f});
  app.Step(Frame);
  Run(2, {1, 0, 1});
  EXPECT_THAT(tapped, ElementsAre("Door_1"));
  EXPECT_TRUE(door->GetComponent<physics::BoxCollider>()->isTrigger());
  EXPECT_EQ(tally.doorsOpened, 1);
  EXPECT_EQ(tally.lockedDoorTaps, 0);
  EXPECT_FALSE(chores.Holding()) << "the way is free again";
  Run(2, {1, 0, 1});
  EXPECT_EQ(hands.taps(), 1) << "an open door is left alone";
}

TEST_F(Yard, ADoorThatStaysShutTurnsTheWalkElsewhereAndWaitsBeforeItIsTriedAgain) {
  doorsLocked = true;
  Box("Door_1", "Door", {-1, 1.05f, 1}, {0.6f, 2.1f, 0.6f});
  app.Step(Frame);
  Run(3, {-1, 0, 1});
  EXPECT_THAT(tapped, ElementsAre("Door_1"));
  EXPECT_EQ(tally.doorsOpened, 0);
  EXPECT_EQ(tally.lockedDoorTaps, 1);
  EXPECT_TRUE(chores.TakeWayBlocked());
  EXPECT_FALSE(chores.TakeWayBlocked()) << "said once";
  Run(BotChores::RetryAfter - 5, {-1, 0, 1});
  EXPECT_EQ(hands.taps(), 1);
  doorsLocked = false;  // somebody took the key
  Run(6, {-1, 0, 1});
  EXPECT_EQ(hands.taps(), 2);
  EXPECT_EQ(tally.doorsOpened, 1);
}

TEST_F(Yard, ItemsInSightAreTakenOneByOneAndAWallHidesWhatIsBehindIt) {
  Box("RedKey", "Key", {-1.0f, 0.9f, 1.0f}, {0.2f, 0.1f, 0.2f});   // front left, low
  Box("Coin_3", "Coin", {1.2f, 0.5f, -0.8f}, {0.1f, 0.1f, 0.1f});  // right, behind
  Box("Wall", "Untagged", {0, 1, -3}, {6, 2, 0.2f});
  Box("Stone_1", "Stone", {0, 0.2f, -4}, {0.2f, 0.2f, 0.2f});  // behind the wall
  GameObject* far = Box("Stone_2", "Stone", {5, 0.2f, 5}, {0.2f, 0.2f, 0.2f});
  app.Step(Frame);
  Run(5);
  EXPECT_THAT(tapped, ElementsAre("RedKey", "Coin_3")) << "nearest first, each turned onto";
  EXPECT_THAT(tally.itemsTaken, ElementsAre(Pair("Coin", 1), Pair("RedKey", 1)));
  ASSERT_TRUE(chores.Destination().has_value()) << "the stone in sight is walked to";
  EXPECT_LT(Vector3::Distance(*chores.Destination(), far->transform().position()), 1e-4f);
  EXPECT_FALSE(chores.Holding());

  // Walked up to it, the bot takes it; the stone behind the wall stays unseen.
  avatar->transform().set_position({4.2f, 0, 4.2f});
  Run(4);
  EXPECT_THAT(tally.itemsTaken, ElementsAre(Pair("Coin", 1), Pair("RedKey", 1), Pair("Stone", 1)));
  EXPECT_FALSE(chores.Destination().has_value());
  EXPECT_NE(app.Find("Stone_1"), nullptr);
}

// A stone pile 15 m ahead, farther than items are looked for: a bot whose stone counter
// still shows leaves it, one whose counter went (no stones left) walks to it.
TEST_F(Yard, ABotWithoutStonesWalksToAFartherPile) {
  GameObject* pile = Box("StonePile_1", "Stone", {0, 0.2f, 15}, {0.4f, 0.3f, 0.4f});
  GameObject* counter;
  {
    App::Scope scope(app);
    counter = app.CreateObject("StoneText");
    app.CreateObject("Registry")->AddComponent<world::ReferenceHolder>()->stoneText =
        counter->AddComponent<ui::Text>();
  }
  app.Step(Frame);
  Run(1);
  EXPECT_FALSE(chores.Destination().has_value()) << "stones in hand: too far to bother";
  counter->SetActive(false);  // the last one thrown
  Run(1);
  ASSERT_TRUE(chores.Destination().has_value());
  EXPECT_LT(Vector3::Distance(*chores.Destination(), pile->transform().position()), 1e-4f);
}

TEST_F(Yard, ADrawerIsOpenedOnceAndAnItemThatStaysIsLeftForAWhile) {
  GameObject* drawer = Box("Drawer_1", "Drawer", {0.8f, 0.7f, 1.1f}, {0.6f, 0.3f, 0.5f});
  GameObject* planks = Box("WoodenPlanks", "Interactable", {-0.8f, 1.2f, 1.2f}, {1, 0.2f, 0.1f});
  app.Step(Frame);
  Run(6);
  EXPECT_EQ(tally.drawersOpened, 1);
  EXPECT_NEAR(drawer->transform().position().z, 1.6f, 1e-4f) << "tapped once: open";
  EXPECT_THAT(tapped, ElementsAre("WoodenPlanks", "Drawer_1"))
      << "items before drawers; the planks refused and wait";
  EXPECT_NE(planks, nullptr);
  EXPECT_THAT(tally.itemsTaken, IsEmpty());
}

// A weapon lying in sight is taken by a bot with none in hand; one that holds a weapon (the
// HUD shows the weapon panel) leaves it: taking it would drop the one held, for the next
// look to find and take again.
TEST_F(Yard, AnotherWeaponIsLeftAloneWhileOneIsInHand) {
  for (bool armed : {false, true}) {
    SCOPED_TRACE(armed ? "a weapon in hand" : "no weapon in hand");
    BotTally fresh;
    BotChores bot{app, hands, fresh};
    GameObject* shotgun = Box("Shotgun", "Interactable", {0.5f, 0.9f, 1.2f}, {0.8f, 0.2f, 0.2f});
    GameObject* panel = app.CreateObject("WeaponUI");
    panel->SetActive(armed);
    app.CreateObject("Registry")->AddComponent<world::ReferenceHolder>()->weaponUI = panel;
    app.Step(Frame);
    tapped.clear();
    for (double t = 0; t < 3; t += Frame) {
      App::Scope scope(app);
      hands.Think();
      bot.Think(avatar->transform().position(), {});
      app.Step(Frame);
    }
    EXPECT_EQ(tapped, armed ? std::vector<std::string>{} : std::vector<std::string>{"Shotgun"});
    App::Scope scope(app);
    app.Destroy(shotgun);
    app.Destroy(panel);
    app.Destroy(app.Find("Registry"));
    app.Step(Frame);
  }
}

// A button on a wall beside a doorway, the door's leaf swung open toward it (open, it is a
// trigger, and a tap's ray stops at it): from where the first reach ends the leaf stands
// before the button, so the bot walks on right up to the button and taps it there.
TEST_F(Yard, AMachineBehindAnOpenDoorLeafIsTappedFromNearer) {
  Box("Wall", "Untagged", {-3.1f, 1.5f, 0}, {0.2f, 3, 10});
  GameObject* button = Box("Button_2", "Interactable", {-2.95f, 1.3f, 0}, {0.3f, 0.3f, 0.3f});
  button->GetComponent<physics::BoxCollider>()->set_isTrigger(true);
  Box("Door", "Door", {-1.5f, 1.2f, 1.0f}, {0.06f, 2.4f, 1.6f})
      ->GetComponent<physics::BoxCollider>()
      ->set_isTrigger(true);
  avatar->transform().set_position({0, 0, 3});
  app.Step(Frame);
  auto worked = [this] {
    return std::find(tapped.begin(), tapped.end(), "Button_2") != tapped.end();
  };
  {
    App::Scope scope(app);
    ASSERT_TRUE(chores.Operate(*button, worked));
  }
  // The bot goes where its errand takes it, 2 m/s, until it stands still for the tap.
  for (double t = 0; t < 12 && !worked(); t += Frame) {
    std::optional<Vector3> to = chores.Destination();
    if (to && !chores.Holding()) {
      Vector3 p = avatar->transform().position(), step = *to - p;
      step.y = 0;
      if (step.Magnitude() > 0.4f)
        avatar->transform().set_position(p + step.Normalized() * (2 * Frame));
    }
    Run(Frame);
  }
  Run(0.5);
  EXPECT_THAT(tapped, ElementsAre("Button_2"));
  EXPECT_THAT(tally.machinesWorked, ElementsAre(Pair("Button", 1)));
  EXPECT_LT(std::hypot(avatar->transform().position().x + 2.95f, avatar->transform().position().z),
            BotChores::CloseReach + 0.1f);
}

}  // namespace
}  // namespace egress::bots
