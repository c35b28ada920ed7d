// The kitten's house in the arena: the kitten and the toys on the shared schedule, the
// toys' limit and their removal by the master only, the one-time spawner, and a barrier a
// monster bursts on every peer.
#include <gtest/gtest.h>

#include "enemies/Instantiater.h"
#include "enemies/Kitty.h"
#include "enemies/KittyToy.h"
#include "enemies/TriggerExplosionOnCollision.h"
#include "enemies/tests/MonsterArena.h"
#include "platform/render/Renderer.h"
#include "platform/room/RoomService.h"

namespace egress::enemies::testing {
namespace {

using Device = net::testing::GameScenario::Device;

// The kitten's spawner, its point 15 m from the middle (tagged as given), and the toys'
// spawner over two points (its times as given).
std::string House(std::string_view pointTag = "GameController", int toyStart = 60,
                  int toyEvery = 30) {
  return ArenaWith(R"(
  {"name": "KittenSpawner", "components": [{"type": "KittyInstantiater",
    "AiToInstantiate": "Kitten", "waypointSearchRadius": 40, "WayPointMask": ["SpawnPoint"]}]},
  {"name": "KittenPoint", "position": [0, 0, -20], "tag": ")" +
                   std::string(pointTag) + R"(", "layer": "SpawnPoint",
   "components": [{"type": "SphereCollider", "isTrigger": true, "radius": 0.3}]},
  {"name": "ToyPoints", "children": [{"name": "T1", "position": [5, 0.1, -5]},
                                     {"name": "T2", "position": [-5, 0.1, -5]}]},
  {"name": "ToySpawner", "components": [{"type": "KittyToyInstantiater",
    "ObjsToInstantiate": ["ToyBall", "ToyBlock"], "WayPoints": ["ToyPoints/T1", "ToyPoints/T2"],
    "startTime": )" +
                   std::to_string(toyStart) + R"(, "spawnTime": )" + std::to_string(toyEvery) +
                   "}]}");
}

template <class T>
size_t CountOf(Device& d) {
  App::Scope scope(*d.app);
  return d.app->FindObjectsOfType<T>().size();
}

// A fresh room: the kitten and the first toy come 60 s after the spawners started, not
// before; the kitten goes 20 s later on every peer and the next comes 30 s after that.
TEST(KittysHouse, TheKittenAndTheFirstToyComeAfterSixtySeconds) {
  MonsterArena arena(0, House());
  Device& a = arena.Join("a");
  Device& b = arena.Join("b");
  arena.Place(a, 0, -5);
  arena.Place(b, 2, -5);
  const double joined = arena.game.Now();
  ASSERT_TRUE(arena.game.RunUntil([&] { return CountOf<Kitty>(a) > 0; }, 75));
  EXPECT_GE(arena.game.Now() - joined, 57.0) << "the kitten came early";
  ASSERT_TRUE(arena.game.RunUntil([&] { return CountOf<KittyToy>(b) > 0; }, 5));
  EXPECT_EQ(CountOf<KittyToy>(a), 1u);
  {
    App::Scope scope(*b.app);
    auto* kitten = b.app->FindObjectOfType<Kitty>();
    ASSERT_NE(kitten, nullptr) << "the joiner has no kitten";
    EXPECT_NEAR(kitten->transform().position().z, -20, 0.5);
  }
  const double came = arena.game.Now();
  ASSERT_TRUE(arena.game.RunUntil([&] { return CountOf<Kitty>(a) + CountOf<Kitty>(b) == 0; }, 25));
  EXPECT_NEAR(arena.game.Now() - came, 20, 1.5) << "the kitten stayed the wrong time";
  arena.game.RunFor(25);
  EXPECT_EQ(CountOf<Kitty>(a), 0u) << "the next kitten came before 30 s";
  ASSERT_TRUE(arena.game.RunUntil([&] { return CountOf<Kitty>(a) > 0; }, 10));
}

// Toys every second pile up to five and no more; the master takes one away for everybody
// and the next comes in its place, while the other peer's request to take one is refused.
TEST(KittysHouse, AtMostFiveToysAndOnlyTheMasterTakesOneAway) {
  MonsterArena arena(0, House("GameController", 1, 1));
  Device& a = arena.Join("a");
  Device& b = arena.Join("b");
  arena.Place(a, 0, -5);
  ASSERT_TRUE(arena.game.RunUntil([&] { return CountOf<KittyToy>(b) == 5; }, 30));
  arena.game.RunFor(10);
  EXPECT_EQ(CountOf<KittyToy>(a), 5u) << "a sixth toy came";
  EXPECT_GT(MonsterArena::LogLines(a, "toys found "), 0);

  auto first = [](Device& d) {
    App::Scope scope(*d.app);
    return d.app->FindObjectsOfType<KittyToy>().front();
  };
  {  // Not the master: the call does nothing, and a forged one is refused on every peer.
    KittyToy* toy = first(b);
    App::Scope scope(*b.app);
    toy->DestoySelf();
    toy->pView->Rpc("DestroyObj", room::RpcTarget::ToOthers);
  }
  arena.game.RunFor(1);
  EXPECT_EQ(CountOf<KittyToy>(a), 5u) << "a toy went at a peer's word";
  EXPECT_EQ(CountOf<KittyToy>(b), 5u);
  EXPECT_GT(MonsterArena::LogLines(a, "DestroyObj"), 0) << "the refusal left no line";
  int taken = 0;
  {
    KittyToy* toy = first(a);
    App::Scope scope(*a.app);
    taken = toy->pView->ViewId();
    toy->DestoySelf();
  }
  arena.game.RunFor(0.5);
  EXPECT_EQ(a.Room().FindView(taken), nullptr) << "the master kept the toy";
  EXPECT_EQ(b.Room().FindView(taken), nullptr) << "the toy stayed on the other peer";
  ASSERT_TRUE(arena.game.RunUntil([&] { return CountOf<KittyToy>(b) == 5; }, 5));
}

// Points on the layer near the player but none tagged "GameController": no kitten, no
// crash, a line that says so.
TEST(KittysHouse, NoPointForTheKittenSpawnsNothingAndSaysSo) {
  MonsterArena arena(0, House("SpawnPoint"));
  Device& a = arena.Join("a");
  arena.Place(a, 0, -5);
  arena.game.RunFor(70);
  EXPECT_EQ(CountOf<Kitty>(a), 0u);
  EXPECT_GT(MonsterArena::LogLines(a, "no point tagged \"GameController\""), 0);
}

// The one-time spawner of a toy at the start and of two on a trigger that players walk
// into, from every peer and twice; `spawnPoints` as given.
std::string OneTime(std::string_view spawnPoints) {
  return ArenaWith(R"(
  {"name": "Points", "children": [{"name": "P1", "position": [10, 0, -25]},
                                  {"name": "P2", "position": [-10, 0, -25]}]},
  {"name": "AtStart", "position": [0, 0, -28], "components": [{"type": "NetworkView", "viewId": 40},
    {"type": "Instantiater", "objectsToInstantiate": ["Kitten"], "instantiateAtStart": true}]},
  {"name": "OnTrigger", "position": [0, 0.6, -15], "components": [
    {"type": "NetworkView", "viewId": 41},
    {"type": "BoxCollider", "isTrigger": true, "size": [4, 1, 4]},
    {"type": "Instantiater", "objectsToInstantiate": ["ToyBall", "ToyBlock"],
     "spawnPoints": )" +
                   std::string(spawnPoints) +
                   R"(, "tagName": "Player", "instantiateOnTrigger": true}]})");
}

TEST(OneTimeSpawner, TriggeredTwiceByTwoPeersItSpawnsOnce) {
  MonsterArena arena(0, OneTime(R"(["Points/P1", "Points/P2"])"));
  Device& a = arena.Join("a");
  Device& b = arena.Join("b");
  arena.game.RunFor(1);
  EXPECT_EQ(CountOf<Kitty>(a), 1u) << "the start spawner made no kitten, or one per peer";
  EXPECT_EQ(CountOf<Kitty>(b), 1u);
  // Both walk in, out and in again; the joiner first.
  for (int round = 0; round < 2; ++round) {
    arena.Place(b, 0, -15);
    arena.Place(a, 0.5f, -15);
    arena.Place(b, -30, 30);
    arena.Place(a, -30, 30);
  }
  arena.game.RunFor(1);
  EXPECT_EQ(CountOf<KittyToy>(a), 2u) << "the trigger's toys came more than once";
  EXPECT_EQ(CountOf<KittyToy>(b), 2u);
  App::Scope scope(*a.app);
  std::vector<float> xs;
  for (auto* toy : a.app->FindObjectsOfType<KittyToy>())
    xs.push_back(toy->transform().position().x);
  ASSERT_EQ(xs.size(), 2u);
  EXPECT_NEAR(std::abs(xs[0] - xs[1]), 20, 0.5) << "two toys share a point";
}

// Two templates and one point: nothing, no crash, a line that names the shortage.
TEST(OneTimeSpawner, FewerPointsThanTemplatesSpawnsNothingAndSaysSo) {
  MonsterArena arena(0, OneTime(R"(["Points/P1"])"));
  Device& a = arena.Join("a");
  arena.Place(a, 0, -15);
  arena.game.RunFor(1);
  EXPECT_EQ(CountOf<KittyToy>(a), 0u);
  EXPECT_GT(MonsterArena::LogLines(a, "1 spawn points for 2 templates"), 0);
}

// A barrier across the monsters' round: a player walking through leaves it whole; the
// monster walking through bursts it once on every peer, each by its own copy.
TEST(Barrier, AMonsterBurstsItOnEveryPeerAndAPlayerDoesNot) {
  MonsterArena arena(0, ArenaWith(R"(
  {"name": "Barrier", "position": [0, 0, -15], "components": [
    {"type": "BoxCollider", "isTrigger": true, "size": [40, 2.5, 0.6], "center": [0, 1.25, 0]},
    {"type": "TriggerExplosionOnCollision", "damageSound": "WoodBreak", "woodFX": "WoodSplinters"}],
   "children": [{"name": "Plank", "position": [0, 1, 0],
                 "components": [{"type": "Renderer", "size": [40, 0.2, 0.05]}]}]})"));
  Device* peers[] = {&arena.Join("a"), &arena.Join("b"), &arena.Join("c")};
  auto barrier = [](Device& d) {
    App::Scope scope(*d.app);
    return d.app->Find("Barrier")->GetComponent<TriggerExplosionOnCollision>();
  };
  arena.Place(*peers[1], 0, -15);
  arena.Place(*peers[1], 0, -12);
  for (Device* d : peers)
    EXPECT_EQ(barrier(*d)->Bursts(), 0) << d->name << ": a player burst it";
  for (Device* d : peers)
    arena.Place(*d, -30, 30);
  {
    AICharacterControl* monster = arena.Spawn(*peers[0], "Bacteria", 0, -25);
    ASSERT_NE(monster, nullptr);
    App::Scope scope(*peers[0]->app);
    monster->SetTargetDestination(Vector3(0, 0, -5));
  }
  ASSERT_TRUE(arena.game.RunUntil(
      [&] {
        for (Device* d : peers)
          if (barrier(*d)->Bursts() == 0) return false;
        return true;
      },
      20));
  arena.game.RunFor(1);
  for (Device* d : peers) {
    EXPECT_EQ(barrier(*d)->Bursts(), 1) << d->name;
    App::Scope scope(*d->app);
    EXPECT_FALSE(d->app->Find("Barrier/Plank")->GetComponent<Renderer>()->enabled())
        << d->name << " still draws the barrier";
  }
}

}  // namespace
}  // namespace egress::enemies::testing
