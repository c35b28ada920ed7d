#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/physics/internal/StepWorld.h"

namespace egress::physics::internal {
namespace {

// One Bullet world with its parts; the same scene is built in Bullet's own world and in
// StepWorld, which must step it to the same bits.
struct Scene {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  std::unique_ptr<btDiscreteDynamicsWorld> world;
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btCollisionObject>> objects;

  explicit Scene(bool ours) {
    if (ours)
      world = std::make_unique<StepWorld>(&dispatcher, &broadphase, &solver, &config);
    else
      world = std::make_unique<btDiscreteDynamicsWorld>(&dispatcher, &broadphase, &solver, &config);
    world->setForceUpdateAllAabbs(false);
    world->setGravity(btVector3(0, -9.81f, 0));
  }
  ~Scene() {
    for (auto& o : objects)
      if (o->getBroadphaseHandle()) world->removeCollisionObject(o.get());
  }
  btCollisionShape* Shape(std::unique_ptr<btCollisionShape> shape) {
    shapes.push_back(std::move(shape));
    return shapes.back().get();
  }
  btCollisionObject* Static(btVector3 at, btVector3 half) {
    auto o = std::make_unique<btCollisionObject>();
    o->setCollisionShape(Shape(std::make_unique<btBoxShape>(half)));
    o->setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
    o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    o->forceActivationState(ISLAND_SLEEPING);
    world->addCollisionObject(o.get(), -1, -1);
    objects.push_back(std::move(o));
    return objects.back().get();
  }
  btRigidBody* Body(btVector3 at, float mass, bool kinematic) {
    btCollisionShape* shape = Shape(std::make_unique<btSphereShape>(0.3f));
    btVector3 inertia(0, 0, 0);
    if (!kinematic) shape->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(kinematic ? 0 : mass, nullptr, shape, inertia);
    info.m_startWorldTransform = btTransform(btQuaternion::getIdentity(), at);
    auto body = std::make_unique<btRigidBody>(info);
    if (kinematic) {
      body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
      body->forceActivationState(DISABLE_DEACTIVATION);
    }
    btRigidBody* raw = body.get();
    world->addRigidBody(raw, -1, -1);
    objects.push_back(std::move(body));
    return raw;
  }
  // Every object's place, velocity and marks (the three axes of each vector only: Bullet
  // leaves the fourth float as it pleases).
  std::vector<float> State() const {
    std::vector<float> state;
    auto put = [&state](const btVector3& v) { state.insert(state.end(), {v.x(), v.y(), v.z()}); };
    for (const auto& o : objects) {
      const btTransform& t = o->getWorldTransform();
      put(t.getOrigin());
      for (int row = 0; row < 3; ++row)
        put(t.getBasis()[row]);
      state.push_back(static_cast<float>(o->getActivationState()));
      state.push_back(o->getIslandTag() >= 0 ? 1.0f : 0.0f);
      if (auto* b = btRigidBody::upcast(o.get())) {
        put(b->getLinearVelocity());
        put(b->getAngularVelocity());
      }
    }
    state.push_back(static_cast<float>(world->getPairCache()->getNumOverlappingPairs()));
    return state;
  }
};

// A floor and walls, a pile of balls that fall, roll and fall asleep, a kinematic pusher
// moved every step for 4 s, a ball taken out halfway (which reorders the world's list) and a wall
// added late.
void Build(Scene& s, std::vector<btRigidBody*>& balls, btRigidBody*& pusher) {
  s.Static({0, -0.5f, 0}, {20, 0.5f, 20});
  for (int i = 0; i < 30; ++i)
    s.Static({-10.0f + i * 0.7f, 1, 4}, {0.3f, 1, 0.3f});
  for (int i = 0; i < 12; ++i)
    balls.push_back(s.Body({0.05f * i, 0.5f + 0.62f * i, 0.03f * i}, 1, false));
  pusher = s.Body({-3, 0.3f, 0}, 0, true);
}

void StepBoth(Scene& a, Scene& b, int steps, btRigidBody* pa, btRigidBody* pb, int& t) {
  for (int i = 0; i < steps; ++i, ++t) {
    btTransform push(btQuaternion::getIdentity(),
                     btVector3(-3 + 0.01f * std::min(t, 200), 0.3f, 0));
    pa->setWorldTransform(push);
    pb->setWorldTransform(push);
    a.world->stepSimulation(0.02f, 0, 0.02f);
    b.world->stepSimulation(0.02f, 0, 0.02f);
    std::vector<float> sa = a.State(), sb = b.State();
    ASSERT_EQ(sa.size(), sb.size());
    for (size_t k = 0; k < sa.size(); ++k)
      ASSERT_EQ(sa[k], sb[k]) << "step " << t << ", value " << k;
  }
}

TEST(StepWorld, StepsAPileOfBodiesToTheSameBitsAsBulletsOwnWorld) {
  Scene bullet(false), ours(true);
  std::vector<btRigidBody*> ballsA, ballsB;
  btRigidBody *pusherA = nullptr, *pusherB = nullptr;
  Build(bullet, ballsA, pusherA);
  Build(ours, ballsB, pusherB);
  int t = 0;
  StepBoth(bullet, ours, 150, pusherA, pusherB, t);
  for (Scene* s : {&bullet, &ours}) {
    auto& balls = s == &bullet ? ballsA : ballsB;
    s->world->removeRigidBody(balls[3]);
    s->Static({2, 1, -2}, {1, 1, 0.2f});
  }
  StepBoth(bullet, ours, 450, pusherA, pusherB, t);
  // The pile settled: some balls went to sleep on the way, which the islands decide.
  int sleeping = 0;
  for (btRigidBody* b : ballsB)
    sleeping += b->getActivationState() == ISLAND_SLEEPING ? 1 : 0;
  EXPECT_GT(sleeping, 0);
}

}  // namespace
}  // namespace egress::physics::internal
