// The master hands the room over in the middle of a chase: the new master carries the
// monster on from where it stands, the spawn schedule stays as it was, and a swing the old
// master sends after it let go is refused on the new master's device.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/GameManager.h"
#include "enemies/AiInstantiater.h"
#include "enemies/tests/MonsterArena.h"
#include "platform/room/RoomService.h"

namespace egress::enemies::testing {
namespace {

using Device = net::testing::GameScenario::Device;

double Schedule(Device& d) {
  App::Scope scope(*d.app);
  return core::GameManager::Instance(*d.app)->GetRoomPropertyDouble("TimeToGhostSpawn");
}

TEST(MonsterHandOver, MidChaseTheOldMastersLateSwingIsRefusedAndTheMonsterDoesNotJump) {
  MonsterArena arena(0.05, ArenaWithSpawner());
  Device& a = arena.Join("a");
  Device& b = arena.Join("b");
  arena.Place(a, 30, 30);  // far off, behind the monster
  arena.Place(b, 0, -10);  // 20 m ahead of it, in its view
  AICharacterControl* monster = arena.Spawn(a, "Bacteria", 0, -30);
  ASSERT_NE(monster, nullptr);
  player::SyncPlayer* bOnA = nullptr;
  {
    App::Scope scope(*a.app);
    for (auto* p : a.app->FindObjectsOfType<player::SyncPlayer>())
      if (!p->IsMine()) bOnA = p;
  }
  ASSERT_NE(bOnA, nullptr);
  ASSERT_TRUE(arena.game.RunUntil([&] { return monster->Follows; }, 5)) << "no chase began";
  ASSERT_EQ(monster->syncPlayer.Get(), bOnA);
  arena.game.RunFor(0.5);  // mid-chase, the monster short of b
  ASSERT_TRUE(monster->Follows);
  ASSERT_FALSE(MonsterArena::Avatar(b)->GotHit());
  const int view = monster->viewID;
  AICharacterControl* onB = MonsterArena::Copy(b, view);
  ASSERT_NE(onB, nullptr);
  const double schedule = Schedule(b);
  ASSERT_GT(schedule, 0) << "the spawner set no schedule";

  // a hands the room to b and, a moment later, still swings: its call reaches the others
  // after the hand-over.
  {
    App::Scope scope(*a.app);
    ASSERT_TRUE(a.Room().SetMasterClient(b.Room().LocalPlayer()->actorNumber));
    a.Room().FindView(view)->Rpc("RPC_Bat", room::RpcTarget::ToAll);
  }
  Vector3 last = onB->transform().position();
  const Vector3 before = last;
  float longestStep = 0;
  bool swungOnB = false;
  for (int frame = 0; frame < 3 * 60; ++frame) {
    arena.game.Step();
    const Vector3 now = onB->transform().position();
    longestStep = std::max(longestStep, Vector3::Distance(last, now));
    last = now;
    swungOnB = swungOnB || onB->isAttacking;
  }
  ASSERT_TRUE(b.Room().IsMasterClient());
  EXPECT_FALSE(swungOnB) << "the old master's late swing played on the new master's device";
  EXPECT_TRUE(b.app->log().Contains("who does not act for it, refused"));
  EXPECT_FALSE(MonsterArena::Avatar(b)->GotHit()) << "the late swing caught b";
  EXPECT_LT(longestStep, 0.5f) << "the monster jumped at the hand-over";
  EXPECT_GT(Vector3::Distance(before, onB->transform().position()), 1.0f)
      << "the monster stands still under its new master";
  EXPECT_DOUBLE_EQ(Schedule(b), schedule) << "the new master moved the spawn schedule";
  EXPECT_DOUBLE_EQ(Schedule(a), schedule);
}

// Two monsters and one player: the one that claims the player chases it, the other leaves
// it alone while the claim is renewed, and takes it up once the claim has lapsed, 3 s after
// the claimant's last renewal.
TEST(MonsterClaims, OnlyTheClaimantChasesUntilItsClaimLapses) {
  MonsterArena arena;
  Device& a = arena.Join("a");
  arena.Place(a, 0, 2);
  player::SyncPlayer* player = MonsterArena::Avatar(a);
  AICharacterControl* claimant = arena.Spawn(a, "Bacteria", 0, 0);
  ASSERT_NE(claimant, nullptr);
  ASSERT_TRUE(arena.game.RunUntil([&] { return player->HasTarget(); }, 5));
  ASSERT_EQ(player->FollowedBy(), claimant->viewID);
  // The claimant stays on the player without swinging; a second monster comes, 4 m away.
  claimant->CanNotAttack = true;
  AICharacterControl* other = arena.Spawn(a, "Bacteria", -4, 2);
  ASSERT_NE(other, nullptr);
  {
    App::Scope scope(*a.app);
    other->transform().LookAt(Vector3(0, 0, 2));
  }
  arena.game.RunFor(4);
  EXPECT_FALSE(other->Follows) << "the second monster chased a claimed player";
  EXPECT_EQ(player->FollowedBy(), claimant->viewID);

  // Just after a renewal the claimant goes; its claim holds for 3 s more, then the other
  // chases (at its next look, within a second).
  ASSERT_TRUE(arena.game.RunUntil([&] { return !player->HasTarget(); }, 4));
  ASSERT_TRUE(arena.game.RunUntil([&] { return player->HasTarget(); }, 1));
  {
    App::Scope scope(*a.app);
    ASSERT_TRUE(a.Room().Destroy(claimant->gameObject()));
  }
  const double gone = arena.game.Now();
  ASSERT_TRUE(arena.game.RunUntil([&] { return other->Follows; }, 6));
  EXPECT_GE(arena.game.Now() - gone, 2.9) << "the claim ended with its monster";
  EXPECT_LE(arena.game.Now() - gone, 4.2);
  EXPECT_EQ(other->syncPlayer.Get(), player);
}

}  // namespace
}  // namespace egress::enemies::testing
