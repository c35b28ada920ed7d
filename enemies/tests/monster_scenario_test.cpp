// Monsters in the arena with players on the in-process server: what the master's monster
// sees, one swing seen on three peers, calls from a peer that is not the master, a joiner
// during a death and the hand-over of a chase.
#include <gtest/gtest.h>

#include "enemies/DestroyAI.h"
#include "enemies/tests/MonsterArena.h"
#include "platform/nav/NavMeshAgent.h"

namespace egress::enemies::testing {
namespace {

using Device = net::testing::GameScenario::Device;

// The monster stands still after its first frame (which looks once): every case is about
// its senses, not its walk.
void HoldStill(MonsterArena& arena, AICharacterControl& monster) {
  arena.game.Step();
  monster.patrolSpeed = 0;
  monster.speed = 0;
  if (auto* agent = monster.GetComponent<nav::NavMeshAgent>()) agent->isStopped = true;
}

TEST(MonsterSenses, AConeForTheNearestAndAShortRayAllRound) {
  struct Case {
    const char* name;
    float x, z;  // the player, the monster at the origin looking along +z
    bool hidden;
    bool chased;
  } cases[] = {
      {"15 m behind, within the all-round ray", 0, -15, false, true},
      {"25 m behind, past it", 0, -25, false, false},
      {"35 m ahead in the cone, in plain sight", 15, 35, false, true},
      {"hidden 5 m ahead", 3, 5, true, false},
  };
  for (const Case& c : cases) {
    MonsterArena arena;
    Device& a = arena.Join("a");
    ASSERT_NE(MonsterArena::Avatar(a), nullptr) << c.name;
    arena.Place(a, c.x, c.z);
    MonsterArena::Avatar(a)->isHiding = c.hidden;
    AICharacterControl* monster = arena.Spawn(a, "Bacteria", 0, 0);
    ASSERT_NE(monster, nullptr) << c.name;
    HoldStill(arena, *monster);
    arena.game.RunFor(1.2);  // at least one sensing tick
    EXPECT_EQ(monster->Follows, c.chased) << c.name;
    if (c.chased) {
      EXPECT_EQ(monster->syncPlayer.Get(), MonsterArena::Avatar(a)) << c.name;
    }
  }
}

// The cone is tried for the nearest player only: with the nearest behind the wall, a
// farther player in plain sight in the cone is not seen until within the all-round ray.
TEST(MonsterSenses, TheConeLooksAtTheNearestPlayerOnly) {
  MonsterArena arena;
  Device& a = arena.Join("a");
  Device& b = arena.Join("b");
  arena.Place(a, 0, 14);    // 14 m ahead, behind the wall at z = 10
  arena.Place(b, -20, 25);  // 32 m ahead, clear of the wall, in the cone
  AICharacterControl* monster = arena.Spawn(a, "Bacteria", 0, 0);
  ASSERT_NE(monster, nullptr);
  HoldStill(arena, *monster);
  arena.game.RunFor(2.5);
  EXPECT_FALSE(monster->Follows);
  arena.Place(b, -12, 12);  // 17 m: within the all-round ray
  arena.game.RunFor(1.2);
  ASSERT_TRUE(monster->Follows);
  player::SyncPlayer* bOnA = nullptr;
  {
    App::Scope scope(*a.app);
    for (auto* p : a.app->FindObjectsOfType<player::SyncPlayer>())
      if (!p->IsMine()) bOnA = p;
  }
  EXPECT_EQ(monster->syncPlayer.Get(), bOnA);
}

// A player claimed by another monster is left to it; the claimant chases.
TEST(MonsterSenses, APlayerClaimedByAnotherMonsterIsSkipped) {
  MonsterArena arena;
  Device& a = arena.Join("a");
  arena.Place(a, 0, 4);
  player::SyncPlayer* player = MonsterArena::Avatar(a);
  {
    App::Scope scope(*a.app);
    player->SetTarget(9999);  // someone else's claim, renewed below
  }
  AICharacterControl* monster = arena.Spawn(a, "Bacteria", 0, 0);
  ASSERT_NE(monster, nullptr);
  HoldStill(arena, *monster);
  arena.game.RunFor(1.2);
  EXPECT_FALSE(monster->Follows);
  arena.game.RunFor(3);  // the claim lapses 3 s after the last one, and the monster may look
  arena.game.RunFor(1.2);
  EXPECT_TRUE(monster->Follows);
  EXPECT_EQ(player->FollowedBy(), monster->viewID);
}

// Every peer sees the swing and each may report the touch: the player dies once and is
// revived once.
TEST(MonsterAttack, OneSwingSeenByThreePeersCatchesOnce) {
  MonsterArena arena;
  Device& a = arena.Join("a");
  Device& b = arena.Join("b");
  Device& c = arena.Join("c");
  arena.Place(a, 0, 3);
  arena.Place(b, 25, -25);
  arena.Place(c, -25, -25);
  AICharacterControl* monster = arena.Spawn(a, "Bacteria", 0, 0);
  ASSERT_NE(monster, nullptr);
  player::SyncPlayer* victim = MonsterArena::Avatar(a);
  ASSERT_TRUE(arena.game.RunUntil([&] { return victim->GotHit(); }, 15));
  arena.game.RunFor(4);  // the revive comes 2 s after the catch
  EXPECT_FALSE(victim->GotHit());
  App::Scope scope(*a.app);
  EXPECT_EQ(core::GameManager::Instance()->RespawnTimes, 1);
  int lines = 0;
  for (const std::string& line : a.app->log().Captured())
    lines += line.find("a was caught.") != std::string::npos;
  EXPECT_EQ(lines, 1);
}

// A call that only the master may send is refused from another peer, on every device.
TEST(MonsterAuthority, CallsFromAPeerThatIsNotTheMasterAreRefused) {
  MonsterArena arena;
  Device& a = arena.Join("a");
  Device& b = arena.Join("b");
  AICharacterControl* monster = arena.Spawn(a, "Bacteria", 0, -30);
  ASSERT_NE(monster, nullptr);
  arena.game.RunFor(1);
  const int view = monster->viewID;
  AICharacterControl* onB = MonsterArena::Copy(b, view);
  ASSERT_NE(onB, nullptr);
  {
    App::Scope scope(*b.app);
    room::NetworkView* v = b.Room().FindView(view);
    v->Rpc("RPC_Bat", room::RpcTarget::ToAll);
    v->Rpc("RPC_die", room::RpcTarget::ToAll);
  }
  arena.game.RunFor(0.5);
  for (Device* d : {&a, &b}) {
    AICharacterControl* copy = MonsterArena::Copy(*d, view);
    ASSERT_NE(copy, nullptr) << d->name;
    EXPECT_FALSE(copy->isAttacking) << d->name;
    EXPECT_FALSE(copy->isHurt) << d->name;
    EXPECT_TRUE(d->app->log().Contains("who does not act for it, refused")) << d->name;
  }
}

// A player who joins with 10 s of a monster's death left sees it dead for that time, then
// reviving; one who joins with less than 4 s left is not told.
TEST(MonsterDeath, AJoinerSeesTheDeathForTheTimeLeft) {
  MonsterArena arena;
  Device& a = arena.Join("a");
  arena.Place(a, 0, -15);  // in its sight, so that it is not removed while dead
  AICharacterControl* monster = arena.Spawn(a, "Bacteria", 0, -30);
  ASSERT_NE(monster, nullptr);
  arena.game.RunFor(1);
  {
    App::Scope scope(*a.app);
    monster->Die();
  }
  arena.game.RunFor(0.5);
  ASSERT_TRUE(monster->isHurt);
  Device& b = arena.Join("b");
  AICharacterControl* onB = MonsterArena::Copy(b, monster->viewID);
  ASSERT_NE(onB, nullptr);
  arena.game.RunFor(0.5);
  EXPECT_TRUE(onB->isHurt) << "the joiner was not told of the death";
  const double left = monster->remainingTimeA;
  arena.game.RunFor(left + 1);  // dead until the master's death ends, then reviving
  EXPECT_TRUE(onB->isHurt);
  arena.game.RunFor(3);
  EXPECT_FALSE(onB->isHurt);
  EXPECT_FALSE(monster->isHurt);
}

// After the master leaves, the new master carries the monster on toward the last
// destination the old one broadcast.
TEST(MonsterHandOver, TheNewMasterCarriesTheMonsterOn) {
  MonsterArena arena;
  Device& a = arena.Join("a");
  Device& b = arena.Join("b");
  arena.Place(a, 30, 30);
  arena.Place(b, -30, 30);
  AICharacterControl* monster = arena.Spawn(a, "Bacteria", 0, -30);
  ASSERT_NE(monster, nullptr);
  arena.game.RunFor(8);  // a destination is broadcast 2 s after the start, then every 5 s
  const int view = monster->viewID;
  AICharacterControl* onB = MonsterArena::Copy(b, view);
  ASSERT_NE(onB, nullptr);
  ASSERT_GT(onB->CurDestination.SqrMagnitude(), 0.01f) << "no destination reached b";
  {
    App::Scope scope(*a.app);
    a.Room().LeaveRoom();
  }
  ASSERT_TRUE(arena.game.RunUntil([&] { return b.Room().IsMasterClient(); }, 15));
  const Vector3 before = onB->transform().position();
  arena.game.RunFor(3);
  EXPECT_GT(Vector3::Distance(before, onB->transform().position()), 1.0f)
      << "the monster stands still under its new master";
}

}  // namespace
}  // namespace egress::enemies::testing
