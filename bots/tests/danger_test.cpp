// A bot and a monster on a walled meadow: what the bot's view shows of the monster (in the
// view, no wall between, near enough), the HUD's danger mark that makes it look round, the
// flight over the nav mesh away from the monster or into a hiding spot near it, and the
// stone it throws through the HUD's throw button at a monster that is close.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bots/BotDanger.h"
#include "bots/tests/BotStage.h"
#include "enemies/AICharacterControl.h"
#include "platform/character/AttributeManager.h"
#include "platform/character/CharacterLocomotion.h"
#include "platform/character/SpeedChange.h"
#include "platform/engine/TemplateLibrary.h"
#include "platform/input/Input.h"
#include "platform/nav/NavigationWorld.h"
#include "platform/room/NetworkView.h"
#include "platform/ui/Text.h"
#include "player/AxisLocomotion.h"
#include "player/DangerIndicator.h"
#include "world/HideHandler.h"
#include "world/ReferenceHolder.h"
#include "world/ThrowHitManager.h"

namespace egress::bots {
namespace {

using ::testing::Contains;
using ::testing::Field;
using testing::Frame;
using ::testing::HasSubstr;

// Counts the frames in which the throw key went down, as the avatar's inventory reads it,
// and throws: a stone leaves the hand (unless the player has none).
class ThrowKeyWatch : public Component {
 public:
  int presses = 0;
  bool stones = true;
  Vector3 hand;
  Ref<GameObject> last;  // the last stone thrown

 protected:
  void Update() override {
    if (!app().Service<input::Input>().GetKeyDown(input::KeyCode::M)) return;
    ++presses;
    if (!stones) return;
    GameObject* stone = app().CreateObject("ThrownStone");
    stone->transform().set_position(hand);
    stone->AddComponent<world::ThrowHitManager>();
    last = stone;
  }
};

// The held weapon as the avatar's inventory has it: each frame with the fire key held spends
// a round, shown on the ammunition line ("loaded / reserve").
class FireKeyWatch : public Component {
 public:
  int shots = 0;
  int loaded = 0, reserve = 0;
  Ref<ui::Text> line;

  void Show() { line->text = std::to_string(loaded) + " / " + std::to_string(reserve); }

 protected:
  void Update() override {
    if (!app().Service<input::Input>().GetKey(input::KeyCode::F) || loaded + reserve == 0) return;
    ++shots;
    (loaded > 0 ? loaded : reserve) -= 1;
    Show();
  }
};

// The avatar stands on an 80 m square with a nav mesh; a wall runs across the meadow 6 m
// behind it (x from -20 to 5, z = -6), a screen stands ahead to the left (x from -12 to -4,
// z = 14), and a trigger volume (a spawn area) lies 6 m ahead. The HUD has the danger mark
// and, when asked for, the throw button.
class Meadow : public testing::BotStage {
 protected:
  GameObject* mark = nullptr;
  std::unique_ptr<BotDanger> danger = std::make_unique<BotDanger>(app, hands, chores, tally);

  Meadow() {
    App::Scope scope(app);
    Solid("Floor", {0, -0.5f, 0}, {80, 1, 80});
    Solid("Wall", {-7.5f, 1.5f, -6}, {25, 3, 0.4f});
    Solid("Screen", {-8, 1.5f, 14}, {8, 3, 0.4f});
    Solid("SpawnArea", {0, 1, 6}, {4, 2, 1})
        ->GetComponent<physics::BoxCollider>()
        ->set_isTrigger(true);
    GameObject* display = app.CreateObject("DangerIndicator");
    mark = app.CreateObject("DangerMark");
    mark->transform().SetParent(&display->transform());
    mark->SetActive(false);
    display->AddComponent<player::DangerIndicator>()->bloodOverlay = mark;
    auto* holder = app.CreateObject("Registry")->AddComponent<world::ReferenceHolder>();
    holder->character = avatar;
    holder->_dangerIndicator = display;
    auto& nav = app.Service<nav::NavigationWorld>();
    EXPECT_TRUE(nav.Build()) << nav.lastError();
  }

  GameObject* Solid(const std::string& name, Vector3 at, Vector3 size) {
    GameObject* o = app.CreateObject(name);
    o->set_isStatic(true);
    o->transform().set_position(at);
    o->AddComponent<physics::BoxCollider>()->set_size(size);
    return o;
  }

  // A monster of the body a monster has, standing at a point; its controller only says
  // whether it is hurt.
  GameObject* Monster(Vector3 at) {
    App::Scope scope(app);
    GameObject* m = app.CreateObject("Bacteria");
    m->set_tag("EnemyAI");
    m->transform().set_position(at);
    auto* body = m->AddComponent<physics::BoxCollider>();
    body->set_size({0.7f, 1.9f, 0.7f});
    body->set_center({0, 0.95f, 0});
    m->AddComponent<room::NetworkView>();
    m->AddComponent<enemies::AICharacterControl>()->set_enabled(false);
    return m;
  }

  ThrowKeyWatch* ThrowButton() {
    App::Scope scope(app);
    app.templates().Add("Controls", R"({"template": "Controls", "object": {
      "name": "Controls", "components": [{"type": "Canvas"}], "children": [
        {"name": "Throw", "components": [
          {"type": "UiRect"}, {"type": "Image"}, {"type": "TouchKeyButton", "key": "M"}]}]}})");
    EXPECT_NE(app.Instantiate("Controls", {}, {}), nullptr);
    auto* keys = app.CreateObject("Keys")->AddComponent<ThrowKeyWatch>();
    keys->hand = {0.3f, 1.4f, 0.4f};
    return keys;
  }

  // A weapon in hand: the HUD's fire button and its ammunition line.
  FireKeyWatch* Weapon(int loaded, int reserve) {
    App::Scope scope(app);
    app.templates().Add("WeaponControls", R"({"template": "WeaponControls", "object": {
      "name": "WeaponControls", "components": [{"type": "Canvas"}], "children": [
        {"name": "Fire", "components": [
          {"type": "UiRect"}, {"type": "Image"}, {"type": "TouchKeyButton", "key": "F"}]},
        {"name": "AmmoText", "components": [
          {"type": "UiRect"}, {"type": "Text", "raycastTarget": false}]}]}})");
    GameObject* controls = app.Instantiate("WeaponControls", {}, {});
    EXPECT_NE(controls, nullptr);
    auto* weapon = app.CreateObject("Weapon")->AddComponent<FireKeyWatch>();
    weapon->line = app.Find("WeaponControls/AmmoText")->GetComponent<ui::Text>();
    weapon->loaded = loaded;
    weapon->reserve = reserve;
    weapon->Show();
    app.FindObjectOfType<world::ReferenceHolder>()->ammoText = weapon->line;
    return weapon;
  }

  // The avatar's legs and breath, as the player's avatar has them: 15 stamina a second of
  // sprinting, refilled at 10 a second 1.5 s after the last spend.
  character::SpeedChange* Legs(float stamina) {
    App::Scope scope(app);
    avatar->AddComponent<character::CharacterLocomotion>();
    auto& attribute = avatar->AddComponent<character::AttributeManager>()->AddAttribute(
        "Stamina", stamina, 0, 100);
    attribute.autoUpdateAmount = 10;
    attribute.autoUpdateDelay = 1.5f;
    auto* sprint = avatar->AddComponent<character::SpeedChange>();
    sprint->speedChangeMultiplier = 1.8f;
    sprint->attributeConsumption = 15;
    avatar->AddComponent<player::AxisLocomotion>();
    return sprint;
  }

  // Where the bot's walk looks, when it walks: ahead, unless the danger has the view.
  std::optional<Vector3> walkLooks;

  void ThinkMore(Vector3 feet) override {
    danger->Think(feet);
    if (walkLooks && !danger->Turning()) hands.LookAt(feet + Vector3{0, 1.6f, 0} + *walkLooks, 3);
  }

  // The bot goes where the flight takes it, a metre at a glance.
  void RunAlong(double seconds) {
    for (double t = 0; t < seconds; t += Frame) {
      if (std::optional<Vector3> to = danger->Destination()) {
        Vector3 p = avatar->transform().position();
        Vector3 step = *to - p;
        step.y = 0;
        if (step.Magnitude() > 0.05f) p = p + step.Normalized() * 0.05f;
        avatar->transform().set_position(p);
      }
      Run(Frame);
    }
  }

  float DistanceToMonster(const GameObject& monster) const {
    Vector3 d = avatar->transform().position() - monster.transform().position();
    return std::hypot(d.x, d.z);
  }
};

TEST_F(Meadow, AMonsterIsSeenInTheViewWithNoWallBetweenAndNearEnough) {
  struct Case {
    const char* what;
    Vector3 at;
    bool seen;
  } cases[] = {
      {"ahead, 12 m, beyond a trigger volume", {0, 0, 12}, true},
      {"ahead and to the side, 20 m", {10, 0, 17}, true},
      {"too far, 35 m ahead", {0, 0, 35}, false},
      {"behind, 4 m", {0, 0, -4}, false},
      {"to the right, out of the view's width", {12, 0, 1}, false},
      {"ahead behind the screen", {-8, 0, 18}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BotTally fresh;
    BotChores errands{app, hands, fresh};
    BotDanger eyes{app, hands, errands, fresh};
    GameObject* m = Monster(c.at);
    for (double t = 0; t < 0.5; t += Frame) {
      App::Scope scope(app);
      eyes.Think(avatar->transform().position());
      app.Step(Frame);
    }
    EXPECT_EQ(fresh.monstersSeen, c.seen ? 1 : 0);
    App::Scope scope(app);
    app.Destroy(m);
    app.Step(Frame);
  }
}

TEST_F(Meadow, EachMonsterCountsOnceAndOneThatRunsAtTheBotIsAChase) {
  GameObject* strolling = Monster({-6, 0, 16});
  Run(1);
  // It walks across the view, then out of it and back.
  for (int i = 0; i < 30; ++i) {
    strolling->transform().set_position({-6.0f + 0.4f * i, 0, 16});
    Run(0.2);
  }
  EXPECT_EQ(tally.monstersSeen, 1);
  EXPECT_EQ(tally.chases, 0) << "crossing the view is no chase";

  // A second one runs straight at the bot from 20 m.
  GameObject* runner = Monster({3, 0, 20});
  for (int i = 0; i < 10; ++i) {
    runner->transform().set_position({3, 0, 20.0f - 0.7f * i});
    Run(0.2);
  }
  EXPECT_EQ(tally.monstersSeen, 2);
  EXPECT_EQ(tally.chases, 1);
  EXPECT_THAT(tally.dangers, Contains(Field(&DangerMoment::what, HasSubstr("runs at it"))));
}

TEST_F(Meadow, TheBotRunsAwayOverTheMeshAndStopsOnceTheMonsterIsLost) {
  GameObject* m = Monster({2, 0, 9});
  Run(0.5);
  ASSERT_TRUE(danger->Fleeing());
  ASSERT_TRUE(danger->Destination().has_value());
  const float before = DistanceToMonster(*m);
  EXPECT_GT(std::hypot(danger->Destination()->x - 2, danger->Destination()->z - 9), before + 2)
      << "the flight leads away from it";
  RunAlong(3);
  EXPECT_GT(DistanceToMonster(*m), before + 2);
  EXPECT_EQ(tally.flights, 1);

  // Gone from the level and from the mark: the bot stops after a while.
  {
    App::Scope scope(app);
    app.Destroy(m);
  }
  RunAlong(BotDanger::LostAfter + 1);
  EXPECT_FALSE(danger->Fleeing());
  EXPECT_EQ(tally.flights, 1);
}

TEST_F(Meadow, AFarMonsterIsWatchedNotRunFrom) {
  Monster({0, 0, 19});
  Run(1);
  EXPECT_EQ(tally.monstersSeen, 1);
  EXPECT_FALSE(danger->Fleeing());
}

// A hiding spot near the bot and away from the monster is run to; one on the monster's
// side, or too far for the monster's distance, is not.
TEST_F(Meadow, AHidingSpotNearTheBotAndAwayFromTheMonsterIsRunTo) {
  struct Case {
    const char* what;
    Vector3 spot;
    bool hides;
  } cases[] = {
      {"2 m behind the bot", {1, 0, -2}, true},
      {"on the monster's side", {1, 0, 3.8f}, false},
      {"too far for the monster so near", {-6, 0, -3}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BotTally fresh;
    BotChores errands{app, hands, fresh};
    BotDanger eyes{app, hands, errands, fresh};
    GameObject* spot;
    {
      App::Scope scope(app);
      spot = app.CreateObject("Locker_1");
      spot->set_tag("Hide");
      spot->transform().set_position(c.spot);
      spot->AddComponent<world::HideHandler>();
    }
    GameObject* m = Monster({0, 0, 8});
    for (double t = 0; t < 1; t += Frame) {
      App::Scope scope(app);
      errands.Think(avatar->transform().position(), {});
      eyes.Think(avatar->transform().position());
      app.Step(Frame);
    }
    EXPECT_EQ(fresh.flights, 1);
    EXPECT_EQ(fresh.hidesFromMonsters, c.hides ? 1 : 0);
    if (c.hides) {
      ASSERT_TRUE(errands.Destination().has_value()) << "the chores walk to the spot";
      EXPECT_LT(Vector3::Distance(*errands.Destination(), c.spot), 1e-3f);
      EXPECT_FALSE(eyes.Destination().has_value());
    } else {
      EXPECT_TRUE(eyes.Destination().has_value());
    }
    App::Scope scope(app);
    app.Destroy(m);
    app.Destroy(spot);
    app.Step(Frame);
  }
}

TEST_F(Meadow, TheDangerMarkWithNoMonsterInViewMakesTheBotLookRound) {
  GameObject* m = Monster({1, 0, -4});  // behind, out of the view
  Run(1);
  EXPECT_EQ(tally.monstersSeen, 0) << "without the mark the bot looks ahead";
  mark->SetActive(true);
  Run(1);
  EXPECT_EQ(tally.monstersSeen, 1) << "turned about, it sees it";
  EXPECT_TRUE(danger->Fleeing()) << "and runs: it is 4 m away";
  (void)m;
}

TEST_F(Meadow, ACloseMonsterGetsAStoneThroughTheThrowButtonOnceASecond) {
  ThrowKeyWatch* keys = ThrowButton();
  GameObject* m = Monster({-3, 0, 4});  // to the front left, 5 m
  Run(0.6);
  EXPECT_EQ(keys->presses, 1) << "turned onto it, then pressed";
  EXPECT_EQ(tally.stonesThrown, 1);
  Vector3 eye, forward;
  ASSERT_TRUE(hands.View(eye, forward));
  Vector3 chest = Vector3{-3, 0.95f, 4} - eye;
  EXPECT_LT(Vector3::Angle(Vector3{forward.x, 0, forward.z}, Vector3{chest.x, 0, chest.z}), 4.0f)
      << "turned onto it";
  EXPECT_GT(forward.y, chest.Normalized().y + 0.05f) << "and above its chest: a stone falls";
  Run(0.8);
  EXPECT_EQ(keys->presses, 2) << "the button works once a second";
  EXPECT_EQ(tally.stoneHits, 0);

  // The stone flies into it and the stun shows on the device's copy.
  ASSERT_NE(keys->last.Get(), nullptr);
  keys->last->GetComponent<world::ThrowHitManager>()->Struck(*m);
  Run(0.2);
  m->GetComponent<enemies::AICharacterControl>()->isHurt = true;
  Run(0.3);
  EXPECT_EQ(tally.stoneHits, 1);
  Run(2);
  EXPECT_EQ(keys->presses, 2) << "a monster that is down gets no more stones";
  EXPECT_EQ(tally.stoneHits, 1);
}

// The bot runs from a monster 13 m ahead, beyond a stone's reach, and its walk looks the
// other way. The monster closes in behind it: once a look over the shoulder shows it within
// ThrowRange, the bot keeps the view on it and throws, running on. Beyond the reach, or with
// the stone counter empty, it only runs.
TEST_F(Meadow, ABotThatRunsTurnsRoundAndThrowsAtAMonsterThatComesWithinReach) {
  struct Case {
    const char* what;
    float behind;  // metres behind the running bot the monster comes to
    bool stones;
    int thrown;
  } cases[] = {
      {"within reach", 9, true, 1},
      {"beyond reach", 13, true, 0},
      {"no stones left", 9, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    danger = std::make_unique<BotDanger>(app, hands, chores, tally);
    tally = {};
    walkLooks = Vector3{0, 0, 10};  // the view ahead again
    Run(1);
    walkLooks.reset();
    ThrowKeyWatch* keys = ThrowButton();
    GameObject* counter;
    {
      App::Scope scope(app);
      counter = app.CreateObject("StoneText");
      counter->SetActive(c.stones);
      app.FindObjectOfType<world::ReferenceHolder>()->stoneText = counter->AddComponent<ui::Text>();
    }
    GameObject* m = Monster({1, 0, 13});
    Run(0.5);
    ASSERT_TRUE(danger->Fleeing());
    EXPECT_EQ(tally.stonesThrown, 0) << "13 m: beyond a stone's reach";
    walkLooks = Vector3{0, 0, -10};  // the flight walks away from it
    Run(1);
    m->transform().set_position({1, 0, c.behind});
    Run(2.5);
    EXPECT_TRUE(danger->Fleeing()) << "it runs on";
    EXPECT_EQ(tally.stonesThrown >= 1 ? 1 : 0, c.thrown);
    App::Scope scope(app);
    app.Destroy(m);
    app.Destroy(counter);
    app.Destroy(&keys->gameObject());
    app.Destroy(app.Find("Controls"));
    app.Step(Frame);
  }
}

// Stunned while the bot's stones were in the air, by none of them (another player's stone),
// or already down when its stone came: no hit of this bot.
TEST_F(Meadow, AStunThatNoneOfItsStonesBroughtIsNoHit) {
  for (bool struckWhileDown : {false, true}) {
    SCOPED_TRACE(struckWhileDown ? "its stone came when the monster was down" : "no stone of it");
    ThrowKeyWatch* keys = ThrowButton();
    GameObject* m = Monster({-3, 0, 4});
    auto* control = m->GetComponent<enemies::AICharacterControl>();
    Run(0.6);
    ASSERT_EQ(tally.stonesThrown, 1);
    control->isHurt = true;
    Run(0.2);
    if (struckWhileDown) keys->last->GetComponent<world::ThrowHitManager>()->Struck(*m);
    Run(2.5);
    EXPECT_EQ(tally.stoneHits, 0);
    App::Scope scope(app);
    app.Destroy(m);
    app.Destroy(&keys->gameObject());
    app.Step(Frame);
    tally = {};
  }
}

TEST_F(Meadow, WithoutTheThrowButtonTheBotThrowsNothing) {
  Monster({-1, 0, 4});
  Run(2);
  EXPECT_EQ(tally.stonesThrown, 0);
  EXPECT_TRUE(danger->Fleeing());
}

TEST_F(Meadow, APressThatThrowsNoStoneIsNoThrow) {
  ThrowKeyWatch* keys = ThrowButton();
  keys->stones = false;
  Monster({-1, 0, 4});
  Run(1.5);
  EXPECT_GE(keys->presses, 1);
  EXPECT_EQ(tally.stonesThrown, 0) << "no stone left the hand";
}

// A monster in view, within reach of the weapon held, with rounds loaded or in reserve: the
// bot turns onto its chest and fires, a press of the fire button at a time; without rounds,
// beyond the reach or without a weapon in hand it fires nothing.
TEST_F(Meadow, AMonsterInViewIsFiredAtWithTheWeaponHeldWhileItHasRounds) {
  struct Case {
    const char* what;
    bool weapon;
    int loaded, reserve;
    Vector3 monster;
    bool fires;
  } cases[] = {
      {"loaded, 12 m ahead", true, 11, 22, {-4, 0, 11}, true},
      {"an empty clip and rounds in reserve", true, 0, 8, {-4, 0, 11}, true},
      {"no rounds", true, 0, 0, {-4, 0, 11}, false},
      {"beyond the weapon's reach", true, 11, 22, {-4, 0, 24}, false},
      {"no weapon in hand", false, 0, 0, {-4, 0, 11}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FireKeyWatch* weapon = c.weapon ? Weapon(c.loaded, c.reserve) : nullptr;
    GameObject* m = Monster(c.monster);
    Run(1.5);
    EXPECT_EQ(tally.monstersSeen, 1);
    if (c.fires) {
      EXPECT_GE(weapon->shots, 3) << "a press every 0.3 s once turned onto it";
      EXPECT_EQ(tally.shotsFired, weapon->shots);
      Vector3 eye, forward;
      ASSERT_TRUE(hands.View(eye, forward));
      EXPECT_LT(
          Vector3::Angle(forward, m->GetComponent<physics::BoxCollider>()->bounds().center - eye),
          3.5f)
          << "aimed at its chest";
    } else {
      EXPECT_EQ(tally.shotsFired, 0);
      if (weapon) {
        EXPECT_EQ(weapon->shots, 0);
      }
    }
    App::Scope scope(app);
    app.Destroy(m);
    if (weapon) {
      app.Destroy(app.Find("WeaponControls"));
      app.Destroy(&weapon->gameObject());
    }
    app.Step(Frame);
    tally = {};
    danger = std::make_unique<BotDanger>(app, hands, chores, tally);
  }
}

// A monster runs at the bot, and keeps after it: the bot runs with the sprint key held until
// its stamina runs out, walks a while, and sprints again on what came back; once the monster
// is gone it lets go of the key.
TEST_F(Meadow, AChasedBotSprintsAsLongAsItsStaminaLasts) {
  character::SpeedChange* sprint = Legs(30);
  const character::Attribute& stamina =
      *avatar->GetComponent<character::AttributeManager>()->GetAttribute("Stamina");
  GameObject* m = Monster({3, 0, 20});
  struct Change {
    double at;
    bool on;
    float stamina;
  };
  std::vector<Change> changes;
  for (double t = 0; t < 10; t += 0.2) {
    Vector3 p = avatar->transform().position(), from = m->transform().position() - p;
    from.y = 0;
    m->transform().set_position(p + from.Normalized() * std::max(9.0f, from.Magnitude() - 0.8f));
    RunAlong(0.2);
    if (changes.empty() ? sprint->IsActive() : changes.back().on != sprint->IsActive())
      changes.push_back({app.Time().time, sprint->IsActive(), stamina.Value()});
  }
  ASSERT_EQ(tally.chases, 1);
  ASSERT_GE(changes.size(), 3u);
  EXPECT_LT(changes[0].at, 2) << "it sprints once the chase shows";
  EXPECT_FALSE(changes[1].on);
  EXPECT_FLOAT_EQ(changes[1].stamina, 0) << "until the stamina runs out";
  EXPECT_TRUE(changes[2].on);
  EXPECT_GE(changes[2].at, changes[1].at + BotDanger::SprintRest - 0.25) << "it walks a while";
  EXPECT_GE(tally.sprints, 2);
  {
    App::Scope scope(app);
    app.Destroy(m);
  }
  RunAlong(BotDanger::LostAfter + 1);
  EXPECT_FALSE(danger->Fleeing());
  EXPECT_FALSE(sprint->IsActive());
  EXPECT_FALSE(app.Service<input::Input>().GetKey(player::AxisLocomotion::SprintKey));
}

}  // namespace
}  // namespace egress::bots
