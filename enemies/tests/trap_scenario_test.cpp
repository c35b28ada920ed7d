// The shipped "Level0"'s jaw traps: a player stepping in takes a trap hit on its own device
// only, and the trap springs and goes on every peer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "enemies/Trap.h"
#include "platform/character/PositionRestriction.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "player/tests/PlayerScenario.h"

namespace egress::enemies::testing {
namespace {

using player::testing::GameScenario;
using player::testing::PlayerScenario;

class TrapScenario : public PlayerScenario {
 protected:
  static constexpr const char* FirstTrap = "Marks/JawTrap_1";
  static Trap* TrapOn(GameScenario::Device& d, const char* path) {
    GameObject* object = d.app->Find(path);
    return object ? object->GetComponent<Trap>() : nullptr;
  }
  void StepOnto(GameScenario::Device& d, const char* path) {
    Vector3 at = d.app->Find(path)->transform().position();
    App::Scope scope(*d.app);
    Own(d)->Teleport({at.x, 0, at.z});
  }
};

TEST_F(TrapScenario, ItFallsOntoTheFloorAndStaysAsATrigger) {
  Start();
  GameScenario::Device& a = Join("a");
  Trap* trap = TrapOn(a, FirstTrap);
  ASSERT_NE(trap, nullptr);
  EXPECT_TRUE(trap->GetComponent<physics::Rigidbody>()->isKinematic);
  EXPECT_TRUE(trap->GetComponent<physics::Collider>()->isTrigger());
  EXPECT_NEAR(trap->transform().position().y, 0, 0.05f) << "lies on the floor";
}

TEST_F(TrapScenario, ThePlayerWhoStepsInIsHurtOnceAndTheTrapGoesForEverybody) {
  Start(0.05);
  GameScenario::Device& a = Join("a");
  GameScenario::Device& b = Join("b");
  Trap* mine = TrapOn(a, FirstTrap);
  Trap* theirs = TrapOn(b, FirstTrap);
  ASSERT_NE(mine, nullptr);
  ASSERT_NE(theirs, nullptr);
  int32_t view = mine->GetComponent<room::NetworkView>()->ViewId();
  int armed = core::GameManager::Instance(*b.app)->trapCount;
  StepOnto(b, FirstTrap);  // b is the one who steps in; a is the master
  game->RunFor(0.3);
  player::SyncPlayer* stepped = Own(b);
  EXPECT_EQ(stepped->trapDmgCount, 1);
  EXPECT_FALSE(stepped->canInput) << "pinned";
  EXPECT_TRUE(stepped->GetComponent<character::PositionRestriction>()->IsActive());
  EXPECT_EQ(Own(a)->trapDmgCount, 0) << "a's copy of b counts nothing of its own";
  EXPECT_EQ(CopyOf(a, b)->trapDmgCount, 0);
  EXPECT_EQ(core::GameManager::Instance(*b.app)->trapCount, armed - 1);
  game->RunFor(1.0);
  for (GameScenario::Device* d : {&a, &b}) {
    EXPECT_EQ(d->Room().FindView(view), nullptr) << d->name << " still has the sprung trap";
    EXPECT_EQ(LogCount(*d, "hurt"), 1u) << d->name;
  }
  EXPECT_EQ(stepped->trapDmgCount, 1) << "one step, one hit";
}

// Two players stepping into one trap at the same moment each report it: it springs once,
// and each of them takes the one hit its own device saw.
TEST_F(TrapScenario, TwoReportsOfOneTrapSpringItOnce) {
  Start(0.05);
  GameScenario::Device& a = Join("a");
  GameScenario::Device& b = Join("b");
  int armed = core::GameManager::Instance(*a.app)->trapCount;
  StepOnto(a, FirstTrap);
  StepOnto(b, FirstTrap);
  game->RunFor(1.0);
  EXPECT_EQ(core::GameManager::Instance(*a.app)->trapCount, armed - 1);
  EXPECT_EQ(Own(a)->trapDmgCount, 1);
  EXPECT_EQ(Own(b)->trapDmgCount, 1);
  EXPECT_EQ(LogCount(a, "hurt"), 1u);
}

}  // namespace
}  // namespace egress::enemies::testing
