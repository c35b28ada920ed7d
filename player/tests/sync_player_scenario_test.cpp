// Players of one private room on the shipped "Level0": hits, trap pins, deaths, respawns
// and hiding as every peer sees them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/character/PositionRestriction.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/Outline.h"
#include "platform/ui/RichText.h"
#include "player/tests/PlayerScenario.h"

namespace egress::player::testing {
namespace {

using SyncPlayerScenario = PlayerScenario;

TEST_F(SyncPlayerScenario, OneContactSeenOnTwoPeersGivesOneDeathAndOneRespawn) {
  Start(0.05);
  GameScenario::Device& a = Join("a");
  GameScenario::Device& b = Join("b");
  Watch();
  SyncPlayer* mine = Own(a);
  SyncPlayer* theirs = CopyOf(b, a);
  {
    App::Scope scope(*a.app);
    mine->TakeDamage(41);
  }
  {
    App::Scope scope(*b.app);
    theirs->TakeDamage(41);
  }
  game->RunFor(0.5);
  EXPECT_TRUE(mine->gotHit);
  EXPECT_TRUE(theirs->gotHit) << "the owner's death report reaches b";
  EXPECT_FALSE(mine->canInput);
  EXPECT_EQ(LogCount(a, "Death line: a was caught."), 1u);
  game->RunFor(2.5);
  for (const char* key : {"a:a", "b:a"}) {
    EXPECT_EQ(deaths[key], 1) << key;
    EXPECT_EQ(respawns[key], 1) << key;
  }
  EXPECT_EQ(deaths["a:b"] + deaths["b:b"], 0);
  EXPECT_EQ(RespawnTimes(a), 1);
  EXPECT_FALSE(mine->gotHit);
  EXPECT_FALSE(theirs->gotHit);
  EXPECT_TRUE(mine->canInput);
}

// In "Level!" a caught player goes back to the menu instead of respawning; the others
// still see the caught state.
TEST_F(SyncPlayerScenario, CaughtInLevelBangThePlayerLeavesTheRoomInsteadOfRespawning) {
  Start();
  GameScenario::Device& a = Join("a", "Level!");
  GameScenario::Device& b = Join("b", "Level!");
  Watch();
  SyncPlayer* theirs = CopyOf(b, a);
  {
    App::Scope scope(*a.app);
    Own(a)->TakeDamage(41);
  }
  game->RunFor(0.5);
  EXPECT_TRUE(theirs->gotHit);
  EXPECT_EQ(LogCount(a, "Death line"), 0u);
  game->RunFor(3.0);
  EXPECT_FALSE(a.Room().InRoom()) << "left the room for the menu";
  EXPECT_EQ(respawns["b:a"], 0);
  EXPECT_EQ(RespawnTimes(a), 0);
}

// The death line names the player as typed: a name cannot colour or close the line.
TEST_F(SyncPlayerScenario, TheDeathLineShowsTheNicknameAsTyped) {
  Start();
  GameScenario::Device& a = Join("<color=#00FF00>x</color>");
  {
    App::Scope scope(*a.app);
    Own(a)->TakeDamage(41);
  }
  game->RunFor(0.5);
  std::string literal = ui::LiteralText("<color=#00FF00>x</color>");
  ASSERT_NE(literal, "<color=#00FF00>x</color>");
  EXPECT_EQ(LogCount(a, "Death line: " + literal + " was caught."), 1u);
}

// In the Ghost mode the player is hidden from enemies all the time; trap pins still land.
TEST_F(SyncPlayerScenario, AGhostIsNeverCaughtButStillPinned) {
  Start();
  GameScenario::Device& ghost = Join("ghost");
  core::GameManager::Instance(*ghost.app)->ghostMode = true;  // the Ghost mode's preset
  SyncPlayer* mine = Own(ghost);
  Vector3 before = mine->transform().position();
  {
    App::Scope scope(*ghost.app);
    mine->Hide(Spot(ghost, "Hide/Locker_1").GetHidePos());
  }
  game->RunFor(0.5);
  {
    App::Scope scope(*ghost.app);
    mine->UnHide(before);
  }
  game->RunFor(0.5);
  EXPECT_TRUE(mine->isHiding) << "a ghost stays hidden after an unhide";
  {
    App::Scope scope(*ghost.app);
    mine->TakeDamage(41);
    mine->TrapDamage();
  }
  game->RunFor(0.5);
  EXPECT_FALSE(mine->gotHit);
  EXPECT_EQ(mine->trapDmgCount, 1);
  EXPECT_FALSE(mine->canInput) << "pinned";
}

TEST_F(SyncPlayerScenario, TheThirdTrapHitKillsAndTheRespawnStaysAtTheSpawnPoint) {
  Start();
  GameScenario::Device& a = Join("a");
  Join("b");
  Watch();
  SyncPlayer* mine = Own(a);
  {
    App::Scope scope(*a.app);  // the trap lies in the waiting room, far from the spawn areas
    mine->Teleport(core::GameManager::Instance()->ReferenceHolder->GetWaitingAreaSpawnPoint());
  }
  game->RunFor(0.5);
  Vector3 trap = mine->transform().position();
  auto hit = [&] {
    App::Scope scope(*a.app);
    mine->TrapDamage();
  };
  hit();
  game->RunFor(0.2);
  EXPECT_FALSE(mine->canInput) << "pinned";
  EXPECT_TRUE(mine->GetComponent<character::PositionRestriction>()->IsActive());
  EXPECT_FALSE(mine->gotHit);
  game->RunFor(3.0);
  EXPECT_TRUE(mine->canInput) << "the pin lasts 3 s";
  hit();
  game->RunFor(0.5);
  hit();  // the third, while the second still pins
  game->RunFor(0.2);
  EXPECT_EQ(deaths["a:a"], 1);
  EXPECT_EQ(deaths["b:a"], 1);
  game->RunFor(2.0);  // revived; the second pin would hold for another 0.3 s
  EXPECT_EQ(respawns["a:a"], 1);
  Vector3 respawned = mine->transform().position();
  EXPECT_GT(Vector3::Distance(respawned, trap), 3.0f) << "respawned at a spawn point";
  game->RunFor(3.0);  // the pins have ended meanwhile
  Vector3 now = mine->transform().position();
  EXPECT_LT(Vector3::Distance({now.x, 0, now.z}, {respawned.x, 0, respawned.z}), 0.01f)
      << "pulled back towards the trap";
  EXPECT_EQ(mine->trapDmgCount, 0);
  EXPECT_TRUE(mine->canInput);
  EXPECT_FALSE(mine->GetComponent<character::PositionRestriction>()->IsActive());
  EXPECT_EQ(RespawnTimes(a), 1);
  EXPECT_EQ(deaths["a:a"], 1);
}

// a hides on its own device; b's copy of a is hit before the "Hiding" property reaches b.
// a's device decides: nobody dies, and b's copy is not left caught.
TEST_F(SyncPlayerScenario, AHitLandingBeforeHidingArrivesKillsNobodyAndLeavesNoCopyCaught) {
  Start(0.15);
  GameScenario::Device& a = Join("a");
  GameScenario::Device& b = Join("b");
  Watch();
  SyncPlayer* mine = Own(a);
  SyncPlayer* theirs = CopyOf(b, a);
  Vector3 before = mine->transform().position();
  {
    App::Scope scope(*a.app);
    mine->Hide(Spot(a, "Hide/Locker_1").GetHidePos());
  }
  game->Step();
  ASSERT_FALSE(theirs->isHiding) << "the property is still on its way";
  for (GameScenario::Device* d : {&a, &b}) {
    App::Scope scope(*d->app);
    CopyOf(*d, a)->TakeDamage(41);
  }
  game->RunFor(3.0);
  EXPECT_EQ(deaths["a:a"] + deaths["b:a"], 0);
  EXPECT_FALSE(mine->gotHit);
  EXPECT_FALSE(theirs->gotHit) << "b's copy stays caught for good";
  EXPECT_TRUE(theirs->isHiding);
  EXPECT_TRUE(Hidden(*theirs));
  // Out again, the next contact kills once.
  {
    App::Scope scope(*a.app);
    mine->UnHide(before);
  }
  game->RunFor(1.0);
  EXPECT_FALSE(theirs->isHiding);
  EXPECT_FALSE(Hidden(*theirs));
  {
    App::Scope scope(*a.app);
    mine->TakeDamage(41);
  }
  game->RunFor(0.5);
  EXPECT_EQ(deaths["a:a"], 1);
  EXPECT_EQ(deaths["b:a"], 1);
  EXPECT_TRUE(theirs->gotHit);
}

TEST_F(SyncPlayerScenario, CallsOnAsViewSentByBAreRefused) {
  Start();
  GameScenario::Device& a = Join("a");
  GameScenario::Device& b = Join("b");
  Watch();
  SyncPlayer* mine = Own(a);
  room::NetworkView* view = CopyOf(b, a)->pv.Get();
  ASSERT_NE(view, nullptr);
  const char* calls[] = {"RPC_TakeDamage", "RPC_TrapDamage"};
  {
    App::Scope scope(*b.app);
    for (const char* call : calls)
      view->Rpc(call, room::RpcTarget::ToAll);
    // A death report in the kit's own form.
    view->Rpc(
        "RPC_CharacterReport", room::RpcTarget::ToAll,
        {room::Value(int32_t{2}), room::Value(0.0f), room::Value(0.0f), room::Value(Vector3{}),
         room::Value(Vector3{}), room::Value(Quaternion::Identity()), room::Value(int32_t{0})});
  }
  game->RunFor(4.0);
  EXPECT_FALSE(mine->gotHit);
  EXPECT_TRUE(mine->canInput);
  EXPECT_EQ(mine->trapDmgCount, 0);
  EXPECT_EQ(deaths["a:a"] + deaths["b:a"], 0);
  for (GameScenario::Device* d : {&a, &b})
    for (const char* call : calls)
      EXPECT_EQ(LogCount(*d, std::string(call) + " from actor 2, who does not own"), 1u)
          << d->name << " " << call;
}

// Hiding, leaving and hiding again within a second: the first unhide's settling must not
// count the player out of the new spot.
TEST_F(SyncPlayerScenario, HidingLeavingAndHidingAgainKeepsThePlayerInTheNewSpot) {
  Start(0.05);
  GameScenario::Device& a = Join("a");
  GameScenario::Device& b = Join("b");
  SyncPlayer* mine = Own(a);
  SyncPlayer* theirs = CopyOf(b, a);
  Vector3 before = mine->transform().position();
  Transform& second = Spot(a, "Hide/Locker_2").GetHidePos();
  {
    App::Scope scope(*a.app);
    mine->Hide(Spot(a, "Hide/Locker_1").GetHidePos());
  }
  game->RunFor(0.5);
  {
    App::Scope scope(*a.app);
    mine->UnHide(before);
  }
  game->RunFor(0.1);
  {
    App::Scope scope(*a.app);
    mine->Hide(second);
  }
  game->RunFor(2.0);
  EXPECT_TRUE(mine->isHiding);
  Vector3 at = mine->transform().position();
  EXPECT_LT(Vector3::Distance({at.x, 0, at.z}, {second.position().x, 0, second.position().z}),
            0.01f);
  EXPECT_NEAR(at.y, second.position().y, 0.05f) << "stands on the spot's floor";
  EXPECT_TRUE(mine->GetComponent<character::PositionRestriction>()->IsActive());
  EXPECT_TRUE(theirs->isHiding);
  EXPECT_TRUE(Hidden(*theirs));
  Vector3 seen = theirs->transform().position();
  EXPECT_LT(Vector3::Distance(seen, at), 0.05f) << "b's copy stands in the spot too";
}

// A player who joins while another hides sees that player hidden, and shown again later.
TEST_F(SyncPlayerScenario, ALateJoinerSeesAHiddenPlayerHidden) {
  Start(0.05);
  GameScenario::Device& a = Join("a");
  SyncPlayer* mine = Own(a);
  Vector3 before = mine->transform().position();
  {
    App::Scope scope(*a.app);
    mine->Hide(Spot(a, "Hide/Locker_1").GetHidePos());
  }
  game->RunFor(0.5);
  GameScenario::Device& c = Join("c");
  SyncPlayer* seen = CopyOf(c, a);
  ASSERT_NE(seen, nullptr);
  EXPECT_TRUE(seen->isHiding);
  EXPECT_TRUE(Hidden(*seen));
  {
    App::Scope scope(*a.app);
    mine->UnHide(before);
  }
  game->RunFor(1.0);
  EXPECT_FALSE(seen->isHiding);
  EXPECT_FALSE(Hidden(*seen));
}

// The hide volume stays inside the furniture: a player standing right in front of a locker
// is not hidden, one put at its hide position is, on every peer.
TEST_F(SyncPlayerScenario, OnlyTheInsideOfAHidingSpotHides) {
  Start();
  GameScenario::Device& a = Join("a");
  GameScenario::Device& b = Join("b");
  SyncPlayer* mine = Own(a);
  SyncPlayer* theirs = CopyOf(b, a);
  GameObject* locker = a.app->Find("Hide/Locker_1");
  ASSERT_NE(locker, nullptr);
  auto* body = locker->GetComponent<physics::BoxCollider>();
  // 0.45 m out from the face the hide volume faces (the player's radius and a little).
  Transform& pos = locker->GetComponent<world::HideHandler>()->GetHidePos();
  Vector3 out = pos.rotation() * Vector3::Forward();
  float depth = std::min(body->size().x, body->size().z) / 2;
  Vector3 front = pos.position() + out * (depth + 0.45f);
  {
    App::Scope scope(*a.app);
    mine->Teleport(front);
  }
  game->RunFor(1.0);
  EXPECT_FALSE(mine->isHiding) << "standing in front of the locker";
  EXPECT_FALSE(theirs->isHiding);
  {
    App::Scope scope(*a.app);
    mine->Teleport(pos.position());
  }
  game->RunFor(1.0);
  EXPECT_TRUE(mine->isHiding) << "inside the locker's volume";
  EXPECT_TRUE(theirs->isHiding);
}

// A hiding spot lights up for 5 s as the local player comes near, and goes dark at once
// when the player walks away; another player's approach lights nothing here.
TEST_F(SyncPlayerScenario, AHidingSpotLightsUpForTheLocalPlayerNearIt) {
  Start();
  GameScenario::Device& a = Join("a");
  GameScenario::Device& b = Join("b");
  auto lit = [](GameScenario::Device& d) {
    return d.app->Find("Hide/Locker_1")->GetComponent<Outline>()->highlighted();
  };
  Transform& pos = Spot(a, "Hide/Locker_1").GetHidePos();
  Vector3 near = pos.position() + pos.rotation() * Vector3::Forward() * 1.2f;
  auto go = [&](Vector3 to) {
    App::Scope scope(*a.app);
    Own(a)->Teleport(to);
  };
  go(near);
  game->RunFor(0.5);
  EXPECT_TRUE(lit(a));
  EXPECT_FALSE(lit(b)) << "b's copy of a carries no outliner";
  game->RunFor(5.0);
  EXPECT_FALSE(lit(a)) << "5 s after the approach";
  go(near + pos.rotation() * Vector3::Forward() * 8.0f);
  game->RunFor(0.5);
  go(near);
  game->RunFor(1.0);
  EXPECT_TRUE(lit(a)) << "lit again by a new approach";
  go(near + pos.rotation() * Vector3::Forward() * 8.0f);
  game->RunFor(0.5);
  EXPECT_FALSE(lit(a)) << "dark at once when the player leaves";
}

TEST_F(SyncPlayerScenario, AClaimLastsThreeSecondsFromTheLatest) {
  Start();
  GameScenario::Device& a = Join("a");
  SyncPlayer* mine = Own(a);
  {
    App::Scope scope(*a.app);
    mine->SetTarget(77);
  }
  game->RunFor(2.0);
  {
    App::Scope scope(*a.app);
    mine->SetTarget(78);
  }
  game->RunFor(2.0);
  EXPECT_TRUE(mine->HasTarget()) << "4 s after the first claim, 2 s after the second";
  EXPECT_EQ(mine->FollowedBy(), 78);
  game->RunFor(1.2);
  EXPECT_FALSE(mine->HasTarget());
  EXPECT_EQ(mine->FollowedBy(), -1);
}

TEST_F(SyncPlayerScenario, PausingTheAppLeavesAPublicRoomOnly) {
  struct Case {
    const char* what;
    bool privateRoom, showingAds, leaves;
  } cases[] = {
      {"public room", false, false, true},
      {"private room", true, false, false},
      {"an advert showing", false, true, false},
  };
  for (const Case& c : cases) {
    Start();
    GameScenario::Device& a = Join("a");
    auto* gm = core::GameManager::Instance(*a.app);
    gm->privateRoom = c.privateRoom;
    gm->ShowingAds = c.showingAds;
    {
      App::Scope scope(*a.app);
      a.app->SetPaused(true);
      a.app->SetPaused(false);
    }
    game->RunFor(0.5);
    EXPECT_EQ(!a.Room().InRoom(), c.leaves) << c.what;
    EXPECT_EQ(Own(a) == nullptr || Own(a)->hasQuit, c.leaves) << c.what;
    game.reset();
  }
}

}  // namespace
}  // namespace egress::player::testing
