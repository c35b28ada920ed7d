// A bot and a monster on a walled meadow: what the bot's view shows of the monster (in the
// view, no wall between, near enough), the HUD's danger mark that makes it look round, the
// flight over the nav mesh away from the monster or into a hiding spot near it, and the
// stone it throws through the HUD's throw button at a monster that is close.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bots/BotChores.h"
#include "bots/BotDanger.h"
#include "bots/BotHands.h"
#include "enemies/AICharacterControl.h"
#include "platform/character/CameraController.h"
#include "platform/engine/App.h"
#include "platform/engine/TemplateLibrary.h"
#include "platform/engine/tests/TestSupport.h"
#include "platform/input/Input.h"
#include "platform/nav/NavigationWorld.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/Camera.h"
#include "platform/room/NetworkView.h"
#include "player/DangerIndicator.h"
#include "world/HideHandler.h"
#include "world/ReferenceHolder.h"
#include "world/ThrowHitManager.h"

namespace egress::bots {
namespace {

using ::testing::Contains;
using ::testing::Field;
using ::testing::HasSubstr;

constexpr double Frame = 1.0 / 60;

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

// The avatar stands at the origin facing +z on an 80 m square with a nav mesh; a wall runs
// across the meadow 6 m behind it (x from -20 to 5, z = -6), a screen stands ahead to the
// left (x from -12 to -4, z = 14), and a trigger volume (a spawn area) lies 6 m ahead. The
// HUD has the danger mark and, when asked for, the throw button.
class Meadow : public ::testing::Test {
 protected:
  egress::testing::TempDir dir;
  App app{egress::testing::TestOptions(dir)};
  GameObject* avatar = nullptr;
  GameObject* mark = nullptr;
  BotHands hands{app};
  BotTally tally;
  BotChores chores{app, hands, tally};
  BotDanger danger{app, hands, chores, tally};

  Meadow() {
    App::Scope scope(app);
    avatar = app.CreateObject("Player");
    GameObject* eye = app.CreateObject("MainCamera");
    eye->set_tag("MainCamera");
    eye->AddComponent<Camera>();
    eye->AddComponent<character::CameraController>()->Bind(*avatar);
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

  void Run(double seconds) {
    for (double t = 0; t < seconds; t += Frame) {
      App::Scope scope(app);
      hands.Think();
      Vector3 feet = avatar->transform().position();
      chores.Think(feet, {});
      danger.Think(feet);
      app.Step(Frame);
    }
  }

  // The bot goes where the flight takes it, a metre at a glance.
  void RunAlong(double seconds) {
    for (double t = 0; t < seconds; t += Frame) {
      if (std::optional<Vector3> to = danger.Destination()) {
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
  ASSERT_TRUE(danger.Fleeing());
  ASSERT_TRUE(danger.Destination().has_value());
  const float before = DistanceToMonster(*m);
  EXPECT_GT(std::hypot(danger.Destination()->x - 2, danger.Destination()->z - 9), before + 2)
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
  EXPECT_FALSE(danger.Fleeing());
  EXPECT_EQ(tally.flights, 1);
}

TEST_F(Meadow, AFarMonsterIsWatchedNotRunFrom) {
  Monster({0, 0, 19});
  Run(1);
  EXPECT_EQ(tally.monstersSeen, 1);
  EXPECT_FALSE(danger.Fleeing());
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
  EXPECT_TRUE(danger.Fleeing()) << "and runs: it is 4 m away";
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
  EXPECT_TRUE(danger.Fleeing());
}

TEST_F(Meadow, APressThatThrowsNoStoneIsNoThrow) {
  ThrowKeyWatch* keys = ThrowButton();
  keys->stones = false;
  Monster({-1, 0, 4});
  Run(1.5);
  EXPECT_GE(keys->presses, 1);
  EXPECT_EQ(tally.stonesThrown, 0) << "no stone left the hand";
}

}  // namespace
}  // namespace egress::bots
