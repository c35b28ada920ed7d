// A bot's stones in the monsters' arena, with two players 50 ms from the server: the bot
// on the device that is not the master throws at a monster that stands still, through the
// HUD's throw button, and what its tally counts as hits is what the game did: a stone that
// flew into the monster and stunned it.
#include <gtest/gtest.h>

#include <map>

#include "bots/BotChores.h"
#include "bots/BotDanger.h"
#include "bots/BotHands.h"
#include "enemies/tests/MonsterArena.h"
#include "platform/input/Input.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/physics/Collider.h"

namespace egress::bots {
namespace {

using Device = net::testing::GameScenario::Device;
using enemies::AICharacterControl;
using enemies::testing::MonsterArena;

// A pane of the layer the tap and sight rays pass through, which stops stones: the bot sees
// the monster through it and its stones fall there.
constexpr const char* Pane = R"(
  {"name": "Pane", "static": true, "layer": "Ignore Raycast", "position": [1.5, 1.5, 3],
   "components": [{"type": "BoxCollider", "size": [2, 3, 0.2]}]})";

class BotStones : public ::testing::Test {
 protected:
  std::unique_ptr<MonsterArena> arena;
  Device* a = nullptr;  // the master
  Device* b = nullptr;  // the bot's device
  int monsterView = 0;
  std::map<std::string, int> stuns;  // each device's count of the monster's copy going hurt
  std::map<std::string, bool> wasHurt;
  std::unique_ptr<BotHands> hands;
  BotTally tally;
  std::unique_ptr<BotChores> chores;
  std::unique_ptr<BotDanger> danger;

  // The two players side by side at z = 0 and the monster `ahead` metres before the bot,
  // standing still; the bot thinks before each of its device's frames.
  void Start(float ahead, const std::string& level) {
    arena = std::make_unique<MonsterArena>(0.05, level);
    a = &arena->Join("a");
    b = &arena->Join("b");
    arena->Place(*a, -1.5f, 0);
    arena->Place(*b, 1.5f, 0);
    AICharacterControl* monster = arena->Spawn(*a, "Bacteria", 1.5f, ahead);
    ASSERT_NE(monster, nullptr);
    monsterView = monster->GetComponent<room::NetworkView>()->ViewId();
    arena->game.Step();
    monster->patrolSpeed = 0;
    monster->speed = 0;
    if (auto* agent = monster->GetComponent<nav::NavMeshAgent>()) agent->isStopped = true;
    arena->game.RunFor(1);
    ASSERT_NE(MonsterArena::Copy(*b, monsterView), nullptr);
    for (Device* d : {a, b})
      core::GameManager::Instance(*d->app)->junkNo = 10;
    {
      // The level's aim point, 10 m ahead of the bot's view, as the levels have it.
      App::Scope scope(*b->app);
      GameObject* aim = b->app->CreateObject("Aim");
      aim->transform().SetParent(&b->app->Find("MainCamera")->transform());
      aim->transform().set_localPosition({0, 0, 10});
      core::GameManager::Instance()->ReferenceHolder->aimTransform = aim;
    }
    hands = std::make_unique<BotHands>(*b->app);
    chores = std::make_unique<BotChores>(*b->app, *hands, tally);
    danger = std::make_unique<BotDanger>(*b->app, *hands, *chores, tally);
    arena->game.OnStep([this] {
      Watch();
      App::Scope scope(*b->app);
      hands->Think();
      Vector3 feet = MonsterArena::Avatar(*b)->transform().position();
      chores->Think(feet, {});
      danger->Think(feet);
    });
  }
  void Watch() {
    for (Device* d : {a, b}) {
      AICharacterControl* copy = MonsterArena::Copy(*d, monsterView);
      bool hurt = copy && copy->isHurt;
      if (hurt && !wasHurt[d->name]) ++stuns[d->name];
      wasHurt[d->name] = hurt;
    }
  }
  std::string Moments() const {
    std::string out;
    for (const DangerMoment& m : tally.dangers)
      out += "\n  " + std::to_string(m.at) + " " + m.what;
    return out;
  }
  // The master's player steps up beside the pane, 4 m from the monster, and throws a stone at
  // its chest, 10 m along its look.
  void MasterThrows() {
    arena->Place(*a, 0, 3);
    App::Scope scope(*a->app);
    auto* registry = core::GameManager::Instance()->ReferenceHolder.Get();
    Vector3 eye = MonsterArena::Avatar(*a)->transform().position() + Vector3{0, 1.6f, 0};
    Vector3 chest =
        MonsterArena::Copy(*a, monsterView)->GetComponent<physics::Collider>()->bounds().center;
    GameObject* aim = a->app->CreateObject("Aim");
    aim->transform().set_position(eye + (chest - eye).Normalized() * 10);
    registry->aimTransform = aim;
    a->app->Service<input::Input>().PressKey(input::KeyCode::M);
    arena->game.Step();
    a->app->Service<input::Input>().ReleaseKey(input::KeyCode::M);
  }
};

// A stone aimed straight at the chest falls short from a few metres on: the bot aims above
// it by what the stone falls on its way, out to the arena's wall (9.5 m). The monster is
// down for 4 s after the stun, and gets no stone meanwhile.
class BotStonesAt : public BotStones, public ::testing::WithParamInterface<float> {};

INSTANTIATE_TEST_SUITE_P(Metres, BotStonesAt, ::testing::Values(6.9f, 9.5f));

TEST_P(BotStonesAt, AStoneAtAMonsterStunsItOnceAndCountsOnce) {
  ASSERT_LT(GetParam(), BotDanger::ThrowRange);
  Start(GetParam(), enemies::testing::Arena);
  ASSERT_TRUE(arena->game.RunUntil([&] { return stuns["a"] > 0; }, 4))
      << "no stone stunned it" << Moments();
  arena->game.RunFor(1.5);
  EXPECT_EQ(stuns["a"], 1);
  EXPECT_EQ(stuns["b"], 1);
  EXPECT_EQ(tally.stonesThrown, 1);
  EXPECT_EQ(tally.stoneHits, 1);
}

// The bot's stones stop at the pane; the master's player stuns the monster with a stone of
// its own while the bot's are in the air: the stun is no hit of the bot.
TEST_F(BotStones, AStunByAnotherPlayersStoneIsNoHitOfTheBot) {
  Start(6.9f, enemies::testing::ArenaWith(Pane));
  ASSERT_TRUE(arena->game.RunUntil([&] { return tally.stonesThrown > 0; }, 4));
  MasterThrows();
  ASSERT_TRUE(arena->game.RunUntil([&] { return stuns["b"] > 0; }, 2));
  arena->game.RunFor(2);
  EXPECT_EQ(stuns["a"], 1);
  EXPECT_GE(tally.stonesThrown, 1);
  EXPECT_EQ(tally.stoneHits, 0);
}

}  // namespace
}  // namespace egress::bots
