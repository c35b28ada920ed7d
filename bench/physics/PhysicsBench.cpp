// Queries in a level of 2,000 boxes, each next to the raw Bullet call it wraps, and the
// fixed step of that level.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#include "platform/engine/App.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/internal/BulletConvert.h"
#include "platform/physics/internal/WorldCore.h"

namespace egress::physics {
namespace {

using internal::ToBt;

constexpr int BoxCount = 2000;
constexpr float LevelSize = 100;  // metres, square
// The loops take i++ % RayCount, so any number of iterations cycles through the same rays in the
// same order, for our call and for Bullet's.
constexpr int RayCount = 1024;

struct Level {
  // Owns the world that the pointer below refers to. Moving a Level moves this pointer and not the
  // App, so world stays valid.
  std::unique_ptr<App> app;
  PhysicsWorld* world = nullptr;
  std::vector<Ray> rays;  // horizontal, at waist height, from random places
};

AppOptions BenchOptions() {
  AppOptions o;
  o.name = "physics";
  auto root = std::filesystem::temp_directory_path() / "egress-bench-physics";
  o.dataDirectory = root / "data";
  o.levelsDirectory = root / "levels";
  return o;
}

// Walls, pillars and crates of 0.3 to 4 m, turned any way about the vertical, on a floor.
Level& TheLevel() {
  // Built at the first call and then shared by the benchmarks of this level, so they must leave
  // its boxes where they are. They call this before their timed loop, which keeps the building out
  // of the figures.
  static Level level = [] {
    Level l;
    l.app = std::make_unique<App>(BenchOptions());
    l.world = &l.app->Service<PhysicsWorld>();
    // A fixed seed, so that runs with the same standard library measure the same layout and the
    // same rays.
    std::mt19937 random(2024);
    std::uniform_real_distribution<float> place(-LevelSize / 2, LevelSize / 2);
    std::uniform_real_distribution<float> size(0.3f, 4.0f);
    std::uniform_real_distribution<float> turn(0, 360);
    for (int i = 0; i < BoxCount; ++i) {
      GameObject* o = l.app->CreateObject("Box");
      // Braces evaluate their elements from left to right, which fixes which draw becomes x, y and
      // z. As constructor arguments in parentheses the order would be up to the compiler.
      Vector3 s{size(random), size(random), size(random)};
      // Half the height as the centre puts the underside at y = 0: a box 3 m tall is centred at
      // 1.5. Only the yaw is random, so the boxes stay upright.
      o->transform().SetPositionAndRotation({place(random), s.y / 2, place(random)},
                                            Quaternion::Euler(0, turn(random), 0));
      o->AddComponent<BoxCollider>()->set_size(s);
    }
    // A frame is run before the first query, so what the app does for newly added components is
    // not timed.
    l.app->Step(0.02);
    std::uniform_real_distribution<float> angle(0, 2 * 3.14159265f);
    for (int i = 0; i < RayCount; ++i) {
      float a = angle(random);
      // Sine and cosine of one angle give a unit direction, so a length given to a ray is in
      // metres. At y = 1 a ray passes over boxes lower than that: one 0.8 m tall is never hit.
      l.rays.push_back({{place(random), 1.0f, place(random)}, {std::sin(a), 0, std::cos(a)}});
    }
    return l;
  }();
  return level;
}

// Casts one ray per iteration. At the end i equals the number of rays cast, so hit% is the share
// of them that met a box; compare it with BulletRay's to see that both did the same work.
void OurRay(benchmark::State& state, float length) {
  Level& l = TheLevel();
  size_t i = 0, hits = 0;
  for (auto _ : state) {
    auto hit = l.world->Raycast(l.rays[i++ % RayCount], length);
    hits += hit.has_value();
    benchmark::DoNotOptimize(hit);
  }
  state.counters["hit%"] = 100.0 * static_cast<double>(hits) / static_cast<double>(i);
}

void BulletRay(benchmark::State& state, float length) {
  Level& l = TheLevel();
  const btCollisionWorld& world = l.world->core().world();
  size_t i = 0, hits = 0;
  for (auto _ : state) {
    const Ray& r = l.rays[i++ % RayCount];
    // Bullet takes two end points where ours takes a direction and a length. Computing them inside
    // the loop makes the conversion part of the measured time.
    btVector3 from = ToBt(r.origin), to = ToBt(r.origin + r.direction * length);
    btCollisionWorld::ClosestRayResultCallback callback(from, to);
    world.rayTest(from, to, callback);
    hits += callback.hasHit();
    benchmark::DoNotOptimize(callback.m_hitPointWorld);
  }
  state.counters["hit%"] = 100.0 * static_cast<double>(hits) / static_cast<double>(i);
}

void BM_Ray3m_Ours(benchmark::State& s) {
  OurRay(s, 3);
}
void BM_Ray3m_Bullet(benchmark::State& s) {
  BulletRay(s, 3);
}
void BM_Ray100m_Ours(benchmark::State& s) {
  OurRay(s, 100);
}
void BM_Ray100m_Bullet(benchmark::State& s) {
  BulletRay(s, 100);
}
BENCHMARK(BM_Ray3m_Ours);
BENCHMARK(BM_Ray3m_Bullet);
BENCHMARK(BM_Ray100m_Ours);
BENCHMARK(BM_Ray100m_Bullet);

void BM_OverlapSphere10m_Ours(benchmark::State& state) {
  Level& l = TheLevel();
  size_t i = 0, found = 0;
  for (auto _ : state) {
    auto colliders = l.world->OverlapSphere(l.rays[i++ % RayCount].origin, 10);
    found += colliders.size();
    benchmark::DoNotOptimize(colliders);
  }
  // The mean number of colliders per query, since i counts the queries made.
  state.counters["found"] = static_cast<double>(found) / static_cast<double>(i);
}
BENCHMARK(BM_OverlapSphere10m_Ours);

// Bullet's bounds query, which our overlap asks for candidates before its own exact test.
void BM_OverlapSphere10m_BulletBounds(benchmark::State& state) {
  Level& l = TheLevel();
  btBroadphaseInterface& broadphase = *l.world->core().world().getBroadphase();
  struct Count : btBroadphaseAabbCallback {
    // The comma operator counts the proxy, then yields true as the result.
    bool process(const btBroadphaseProxy*) override { return ++proxies, true; }
    size_t proxies = 0;
  };
  size_t i = 0;
  for (auto _ : state) {
    // The bounds are a cube of 20 m a side around the sphere, so they take in more than the sphere
    // does: a small box 9 m away along both x and z is inside them, yet about 12.7 m from the
    // centre.
    btVector3 c = ToBt(l.rays[i++ % RayCount].origin), r(10, 10, 10);
    Count count;
    broadphase.aabbTest(c - r, c + r, count);
    benchmark::DoNotOptimize(count.proxies);
  }
}
BENCHMARK(BM_OverlapSphere10m_BulletBounds);

// For comparison, Bullet's own exact overlap: a contact test with a callback that counts.
void BM_OverlapSphere10m_BulletContactTest(benchmark::State& state) {
  Level& l = TheLevel();
  btCollisionWorld& world = l.world->core().world();
  struct Count : btCollisionWorld::ContactResultCallback {
    btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
      // Called for a contact point, not for an object, so the total can exceed the number of boxes
      // touched and is not comparable with "found" above.
      ++points;
      return 0;
    }
    size_t points = 0;
  };
  // The query object keeps a pointer to this shape, so the shape is declared first and outlives
  // it. The object is never added to the world; contactTest takes it from outside, and the level
  // stays as it was.
  btSphereShape sphere(10);
  btCollisionObject query;
  query.setCollisionShape(&sphere);
  size_t i = 0;
  for (auto _ : state) {
    query.setWorldTransform(
        btTransform(btQuaternion::getIdentity(), ToBt(l.rays[i++ % RayCount].origin)));
    Count count;
    world.contactTest(&query, count);
    benchmark::DoNotOptimize(count.points);
  }
}
BENCHMARK(BM_OverlapSphere10m_BulletContactTest);

// The character's move: a 1.8 m capsule swept 0.1 m, ours against Bullet's.
void BM_SweepCapsule_Ours(benchmark::State& state) {
  Level& l = TheLevel();
  size_t i = 0;
  for (auto _ : state) {
    const Ray& r = l.rays[i++ % RayCount];
    // The two points are the centres of the end spheres: 1.2 m between them plus a radius of 0.3
    // at either end makes 1.8 m. Around an origin at y = 1 the capsule reaches from 0.1 to 1.9,
    // low enough to meet even a box of 0.3 m.
    auto hit = l.world->SweepCapsule(r.origin - Vector3{0, 0.6f, 0}, r.origin + Vector3{0, 0.6f, 0},
                                     0.3f, r.direction, 0.1f);
    benchmark::DoNotOptimize(hit);
  }
}
BENCHMARK(BM_SweepCapsule_Ours);

void BM_SweepCapsule_Bullet(benchmark::State& state) {
  Level& l = TheLevel();
  const btCollisionWorld& world = l.world->core().world();
  // Bullet's height is the distance between the sphere centres, without the caps, so 1.2 here is
  // the same 1.8 m capsule. It stands along y, which is why the identity rotation below will do.
  btCapsuleShape capsule(0.3f, 1.2f);
  size_t i = 0;
  for (auto _ : state) {
    const Ray& r = l.rays[i++ % RayCount];
    btTransform from(btQuaternion::getIdentity(), ToBt(r.origin));
    btTransform to(btQuaternion::getIdentity(), ToBt(r.origin + r.direction * 0.1f));
    btCollisionWorld::ClosestConvexResultCallback callback(from.getOrigin(), to.getOrigin());
    world.convexSweepTest(&capsule, from, to, callback);
    benchmark::DoNotOptimize(callback.m_hitPointWorld);
  }
}
BENCHMARK(BM_SweepCapsule_Bullet);

// A character's ground probe and a step across open floor: a capsule resting 1 cm above a
// floor box, swept down and sideways.
struct Floor {
  // As in Level, the App is held by pointer so that world survives the move out of the lambda.
  std::unique_ptr<App> app;
  PhysicsWorld* world = nullptr;
};

Floor& TheFloor() {
  static Floor floor = [] {
    Floor f;
    f.app = std::make_unique<App>(BenchOptions());
    f.world = &f.app->Service<PhysicsWorld>();
    GameObject* o = f.app->CreateObject("Floor");
    // A box 1 m thick centred at -0.5 has its top at y = 0, the height the sweeps reckon from.
    o->transform().set_position({0, -0.5f, 0});
    o->AddComponent<BoxCollider>()->set_size({20, 1, 20});
    f.app->Step(0.02);
    return f;
  }();
  return floor;
}

void SweepOverFloor(benchmark::State& state, Vector3 direction, float distance) {
  Floor& f = TheFloor();
  size_t hits = 0, sweeps = 0;
  for (auto _ : state) {
    // The lower sphere's centre is at 0.41 with a radius of 0.4, which leaves the 1 cm gap;
    // changing either number alone changes the gap. The start is the same in every iteration, so
    // hit% should come out at 0 or 100.
    auto hit = f.world->SweepCapsule({0, 0.41f, 0}, {0, 1.41f, 0}, 0.4f, direction, distance);
    hits += hit.has_value();
    ++sweeps;
    benchmark::DoNotOptimize(hit);
  }
  state.counters["hit%"] = 100.0 * static_cast<double>(hits) / static_cast<double>(sweeps);
}

void BM_SweepCapsuleOntoFloor(benchmark::State& state) {
  // 0.37 m down is well past the 1 cm gap, so this times a sweep that meets the floor.
  SweepOverFloor(state, Vector3::Down(), 0.37f);
}
BENCHMARK(BM_SweepCapsuleOntoFloor);

void BM_SweepCapsuleAlongFloor(benchmark::State& state) {
  // The motion is level, so the gap stays 1 cm and the sweep runs close by the floor without
  // reaching it.
  SweepOverFloor(state, Vector3::Forward(), 0.05f);
}
BENCHMARK(BM_SweepCapsuleAlongFloor);

// One frame with one fixed step: every collider's transform read again, a step simulated.
void BM_FixedStepOf2000StaticBoxes(benchmark::State& state) {
  Level& l = TheLevel();
  // Nothing moves a box between frames, so this is the cost of a level at rest.
  for (auto _ : state)
    l.app->Step(0.02);
}
BENCHMARK(BM_FixedStepOf2000StaticBoxes);

// The part of it that reads the 2,000 transforms and fields again.
void BM_SyncOf2000StaticBoxes(benchmark::State& state) {
  Level& l = TheLevel();
  // The transforms are unchanged from call to call here as well, so the figure says nothing of
  // what a moved box would cost.
  for (auto _ : state)
    l.world->SyncTransforms();
}
BENCHMARK(BM_SyncOf2000StaticBoxes);

}  // namespace
}  // namespace egress::physics
