// Players of one private room on the shipped "Level0": hits, trap pins, deaths, respawns
// and hiding as every peer sees them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "core/GameManager.h"
#include "core/LevelTable.h"
#include "net/ConnectionHandler.h"
#include "net/tests/GameScenario.h"
#include "net/tests/GameStartLevel.h"
#include "platform/character/CharacterEvents.h"
#include "platform/character/PositionRestriction.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/Renderer.h"
#include "platform/room/NetworkView.h"
#include "platform/ui/Text.h"
#include "player/SyncPlayer.h"
#include "world/HideHandler.h"
#include "world/ReferenceHolder.h"

namespace egress::player::testing {
namespace {

using net::testing::GameScenario;

class SyncPlayerScenario : public ::testing::Test {
 protected:
  std::unique_ptr<GameScenario> game;
  // Deaths and respawns of each device's copy of each avatar: "a:a" is a's own copy.
  std::map<std::string, int> deaths, respawns;

  void Start(double latency = 0) {
    game = std::make_unique<GameScenario>(latency);
    namespace fs = std::filesystem;
    fs::copy(fs::path(EGRESS_SOURCE_DIR) / "levels", game->Dir().path() / "levels",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    game->Dir().Write("levels/StartMenu.json", net::testing::StartMenu);
  }
  GameScenario::Device& Join(const std::string& name) {
    GameScenario::Device& d = game->AddDevice(name);
    App::Scope scope(*d.app);
    EXPECT_TRUE(d.app->scenes().LoadScene("StartMenu"));
    d.app->Find("Menu/JoinName")->GetComponent<ui::Text>()->text = "hide-and-seek";
    auto& menu = *d.app->FindObjectOfType<net::ConnectionHandler>();
    menu.InitConnection(false, name);
    menu.SetMap(core::LevelTable::Of(*d.app).LevelNumberOf("Level0", 0));
    menu.JoinPrivateRoom();
    EXPECT_TRUE(game->RunUntil([&] { return Own(d) != nullptr; }, 20)) << name;
    game->RunFor(0.5);  // the avatar's start routine and the others' copies
    return d;
  }
  // The device's own avatar, once it is in the level.
  static SyncPlayer* Own(GameScenario::Device& d) {
    App::Scope scope(*d.app);
    auto* gm = core::GameManager::Instance();
    auto* holder = gm ? gm->ReferenceHolder.Get() : nullptr;
    if (!d.Room().InRoom() || holder == nullptr || !holder->character) return nullptr;
    return holder->character->GetComponent<SyncPlayer>();
  }
  // The device's copy of the avatar of `owner`.
  static SyncPlayer* CopyOf(GameScenario::Device& d, GameScenario::Device& owner) {
    int32_t view = Own(owner)->pv->ViewId();
    room::NetworkView* found = d.Room().FindView(view);
    return found ? found->GetComponent<SyncPlayer>() : nullptr;
  }
  // Counts the kit's deaths and respawns of every copy of every avatar from now on.
  void Watch() {
    for (size_t i = 0; i < game->Count(); ++i)
      for (size_t j = 0; j < game->Count(); ++j) {
        SyncPlayer* copy = CopyOf((*game)[i], (*game)[j]);
        ASSERT_NE(copy, nullptr);
        std::string key = (*game)[i].name + ":" + (*game)[j].name;
        character::CharacterEvents::Register(
            copy->gameObject(), character::events::OnDeath,
            [this, key](Vector3, Vector3, GameObject*) { ++deaths[key]; });
        character::CharacterEvents::Register(copy->gameObject(), character::events::OnRespawn,
                                             [this, key](Vector3, Quaternion) { ++respawns[key]; });
      }
  }
  static int RespawnTimes(GameScenario::Device& d) {
    return core::GameManager::Instance(*d.app)->RespawnTimes;
  }
  static size_t LogCount(GameScenario::Device& d, const std::string& fragment) {
    size_t n = 0;
    for (const auto& line : d.app->log().Captured())
      if (line.find(fragment) != std::string::npos) ++n;
    return n;
  }
  static world::HideHandler& Spot(GameScenario::Device& d, const std::string& path) {
    GameObject* spot = d.app->Find(path);
    EXPECT_NE(spot, nullptr) << path;
    return *spot->GetComponent<world::HideHandler>();
  }
  static bool Hidden(SyncPlayer& copy) {
    for (Renderer* r : copy.gameObject().GetComponentsInChildren<Renderer>(true))
      if (r->enabled()) return false;
    return true;
  }
};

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
  EXPECT_TRUE(mine->GetComponent<character::PositionRestriction>()->IsActive());
  EXPECT_TRUE(theirs->isHiding);
  EXPECT_TRUE(Hidden(*theirs));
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
