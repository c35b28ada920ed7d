// Stones and shots at a monster in the arena, with two players 50 ms from the server: the
// master's copy decides, so one stone stuns the monster once on every peer, and shots of
// either player kill it once.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "enemies/tests/MonsterArena.h"
#include "platform/anim/Animator.h"
#include "platform/character/Health.h"
#include "platform/character/ItemInventory.h"
#include "platform/input/Input.h"
#include "platform/math/Mathf.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/physics/Collider.h"
#include "player/InventoryManager.h"
#include "world/ThrowHitManager.h"

namespace egress::enemies::testing {
namespace {

using Device = net::testing::GameScenario::Device;
using input::KeyCode;

class StonesAndShots : public ::testing::Test {
 protected:
  MonsterArena arena{0.05};
  Device* a = nullptr;  // the master
  Device* b = nullptr;
  int monsterView = 0;
  // Each device's count of the monster's copy going hurt (a stone) or dead (shots).
  std::map<std::string, int> hurts, deaths;
  std::map<std::string, bool> wasHurt, wasDead;

  // A monster 6.5 m before the two players, standing still: about as far as a stone still
  // flies at a monster's chest.
  void SetUp() override {
    a = &arena.Join("a");
    b = &arena.Join("b");
    arena.Place(*a, -1.5f, 0);
    arena.Place(*b, 1.5f, 0);
    AICharacterControl* monster = arena.Spawn(*a, "Bacteria", 0, 6.5f);
    ASSERT_NE(monster, nullptr);
    monsterView = monster->GetComponent<room::NetworkView>()->ViewId();
    arena.game.Step();
    monster->patrolSpeed = 0;
    monster->speed = 0;
    if (auto* agent = monster->GetComponent<nav::NavMeshAgent>()) agent->isStopped = true;
    arena.game.RunFor(1);
    ASSERT_NE(MonsterArena::Copy(*b, monsterView), nullptr);
    arena.game.OnStep([this] { Watch(); });
  }
  void Watch() {
    for (Device* d : {a, b}) {
      AICharacterControl* copy = MonsterArena::Copy(*d, monsterView);
      if (copy == nullptr) continue;
      bool hurt = copy->isHurt;
      bool dead = copy->GetComponent<Animator>()->GetBool("Death");
      if (hurt && !wasHurt[d->name]) ++hurts[d->name];
      if (dead && !wasDead[d->name]) ++deaths[d->name];
      wasHurt[d->name] = hurt;
      wasDead[d->name] = dead;
    }
  }
  // Turns the device's player towards the monster as that device sees it.
  void Face(Device& d) {
    App::Scope scope(*d.app);
    GameObject& avatar = MonsterArena::Avatar(d)->gameObject();
    Vector3 to =
        MonsterArena::Copy(d, monsterView)->transform().position() - avatar.transform().position();
    avatar.transform().set_rotation(
        Quaternion::Euler(0, std::atan2(to.x, to.z) * mathf::Rad2Deg, 0));
  }
  // The level's aim point as a player who looks at the monster's chest has it: 10 m ahead
  // of the eyes.
  void AimAtMonster(Device& d) {
    App::Scope scope(*d.app);
    auto* registry = core::GameManager::Instance()->ReferenceHolder.Get();
    Vector3 eye = MonsterArena::Avatar(d)->transform().position() + Vector3{0, 1.6f, 0};
    Vector3 chest =
        MonsterArena::Copy(d, monsterView)->GetComponent<physics::Collider>()->bounds().center;
    GameObject* aim = d.app->CreateObject("Aim");
    aim->transform().set_position(eye + (chest - eye).Normalized() * 10);
    registry->aimTransform = aim;
  }
  static player::InventoryManager& Kit(Device& d) {
    return *MonsterArena::Avatar(d)->GetComponent<player::InventoryManager>();
  }
  void Arm(Device& d) {
    App::Scope scope(*d.app);
    Kit(d).SetCurWeapon(player::InventoryManager::PistolNumber);
    Kit(d).WeaponPickUp();
    Kit(d).PickUpPistolAmmo(60);
  }
  void Key(Device& d, KeyCode key, bool down) {
    App::Scope scope(*d.app);
    auto& input = d.app->Service<input::Input>();
    down ? input.PressKey(key) : input.ReleaseKey(key);
  }
  character::Health& MonsterHealth(Device& d) {
    return *MonsterArena::Copy(d, monsterView)->GetComponent<character::Health>();
  }
};

// b (not the master) throws twice, 1.2 s apart: the first stone stuns the monster on both
// peers; the second, on a monster still hurt, changes nothing.
TEST_F(StonesAndShots, AStoneStunsAMonsterOnceOnEveryPeer) {
  Face(*b);
  AimAtMonster(*b);
  core::GameManager::Instance(*b->app)->junkNo = 10;
  for (int throwNo = 0; throwNo < 2; ++throwNo) {
    Key(*b, KeyCode::M, true);
    arena.game.Step();
    Key(*b, KeyCode::M, false);
    arena.game.RunFor(1.2);
  }
  for (Device* d : {a, b}) {
    EXPECT_EQ(hurts[d->name], 1) << d->name;
    EXPECT_TRUE(MonsterArena::Copy(*d, monsterView)->isHurt) << d->name;
  }
  arena.game.RunFor(3);  // 4 s after the first stone
  for (Device* d : {a, b})
    EXPECT_FALSE(MonsterArena::Copy(*d, monsterView)->isHurt) << d->name;
}

// A stone that flies into the monster goes 0.2 s later on every peer, as a stone that flies
// into a monster's volume does (it does not bounce on for the 0.3 s of a wall or the 4 s of
// a stone that flew into nothing).
TEST_F(StonesAndShots, AStoneThatStrikesTheMonsterGoesSoonAfter) {
  struct Flight {
    Ref<GameObject> stone;
    double struckAt = -1, goneAt = -1;
  };
  std::map<std::string, Flight> flights;
  arena.game.OnStep([&] {
    for (Device* d : {a, b}) {
      Flight& f = flights[d->name];
      const double now = d->app->Time().time;
      if (!f.stone && f.goneAt < 0)
        for (auto* stone : d->app->FindObjectsOfType<world::ThrowHitManager>())
          f.stone = &stone->gameObject();
      GameObject* stone = f.stone.Get();
      if (stone == nullptr) {
        if (f.struckAt >= 0 && f.goneAt < 0) f.goneAt = now;
        continue;
      }
      if (f.struckAt < 0 && stone->GetComponent<world::ThrowHitManager>()->struck())
        f.struckAt = now;
    }
  });
  Face(*b);
  AimAtMonster(*b);
  core::GameManager::Instance(*b->app)->junkNo = 10;
  Key(*b, KeyCode::M, true);
  arena.game.Step();
  Key(*b, KeyCode::M, false);
  arena.game.RunFor(2);
  for (Device* d : {a, b}) {
    const Flight& f = flights[d->name];
    ASSERT_GE(f.struckAt, 0) << d->name << ": the stone struck nothing";
    ASSERT_GE(f.goneAt, 0) << d->name << ": the stone is still there";
    EXPECT_LE(f.goneAt - f.struckAt, world::ThrowHitManager::AfterEnemySeconds + 0.05) << d->name;
    EXPECT_EQ(hurts[d->name], 1) << d->name;
  }
}

// Pistol shots (20 a shot against 120 health) of the player who is not the master, or of
// both players at once: the master's copy takes them all and the monster dies once.
TEST_F(StonesAndShots, ShotsOfEitherPlayerKillTheMonsterOnce) {
  for (bool both : {false, true}) {
    SCOPED_TRACE(both ? "both shoot" : "b shoots");
    hurts.clear();
    deaths.clear();
    std::vector<Device*> shooters = both ? std::vector<Device*>{a, b} : std::vector<Device*>{b};
    for (Device* d : shooters) {
      Arm(*d);
      Face(*d);
    }
    arena.game.RunFor(2);  // the pistols load
    for (Device* d : shooters)
      Key(*d, KeyCode::F, true);
    arena.game.RunFor(4);
    for (Device* d : shooters)
      Key(*d, KeyCode::F, false);
    arena.game.RunFor(0.5);
    for (Device* d : {a, b}) {
      EXPECT_EQ(deaths[d->name], 1) << d->name;
      EXPECT_TRUE(MonsterArena::Copy(*d, monsterView)->isHurt) << d->name;
    }
    // Healed back by the master at its death, as the copies hear.
    EXPECT_FLOAT_EQ(MonsterHealth(*b).Value(), MonsterHealth(*a).Value());
    arena.game.RunFor(16);  // the death and the revival end
  }
}

// A shot at a player hurts nobody: b fires at a from 3 m.
TEST_F(StonesAndShots, AShotAtAPlayerHurtsNobody) {
  arena.Place(*a, 1.5f, 3);
  Arm(*b);
  arena.game.RunFor(2);
  Key(*b, KeyCode::F, true);
  arena.game.RunFor(2);
  Key(*b, KeyCode::F, false);
  arena.game.RunFor(0.5);
  for (Device* d : {a, b}) {
    player::SyncPlayer* own = MonsterArena::Avatar(*a);
    room::NetworkView* copy = d->Room().FindView(own->pv->ViewId());
    ASSERT_NE(copy, nullptr);
    EXPECT_FLOAT_EQ(copy->GetComponent<character::Health>()->Value(), 100) << d->name;
    EXPECT_FALSE(copy->GetComponent<player::SyncPlayer>()->gotHit) << d->name;
  }
  EXPECT_LT(Kit(*b).inventoryBase->GetItem(0)->LoadedAmount(), 11) << "b did fire";
}

}  // namespace
}  // namespace egress::enemies::testing
