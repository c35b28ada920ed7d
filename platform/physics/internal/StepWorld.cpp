#include "platform/physics/internal/StepWorld.h"

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>

#include <algorithm>

namespace egress::physics::internal {

// Bullet's island passes, over the moving objects only. A static object is never given an
// island number (it merges nothing) and its marks never change, so leaving it alone changes
// nothing; the moving ones are numbered in the world's order, as Bullet numbers them.
class StepWorld::Islands : public btSimulationIslandManager {
 public:
  explicit Islands(StepWorld& world) : world_(world) {}

  void updateActivationState(btCollisionWorld* colWorld, btDispatcher* dispatcher) override {
    int index = 0;
    for (btCollisionObject* object : world_.Moving()) {
      if (!object->isStaticOrKinematicObject()) object->setIslandTag(index++);
      object->setCompanionId(-1);
      object->setHitFraction(btScalar(1.));
    }
    initUnionFind(index);
    findUnions(dispatcher, colWorld);
  }

  void storeIslandActivationState(btCollisionWorld*) override {
    int index = 0;
    for (btCollisionObject* object : world_.Moving()) {
      if (!object->isStaticOrKinematicObject()) {
        object->setIslandTag(getUnionFind().find(index));
        // Where the object is in the world's list, for the islands' pass over their bodies.
        getUnionFind().getElement(index).m_sz = object->getWorldArrayIndex();
        object->setCompanionId(-1);
        ++index;
      } else {
        object->setIslandTag(-1);
        object->setCompanionId(-2);
      }
    }
  }

 private:
  StepWorld& world_;
};

StepWorld::StepWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase,
                     btConstraintSolver* solver, btCollisionConfiguration* config)
    : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, config) {
  if (m_ownsIslandManager) {
    m_islandManager->~btSimulationIslandManager();
    btAlignedFree(m_islandManager);
  }
  m_islandManager = new Islands(*this);
  m_ownsIslandManager = false;  // ours: deleted here, not by Bullet's aligned free
}

StepWorld::~StepWorld() {
  delete static_cast<Islands*>(m_islandManager);
  m_islandManager = nullptr;
}

void StepWorld::addCollisionObject(btCollisionObject* object, int group, int mask) {
  btDiscreteDynamicsWorld::addCollisionObject(object, group, mask);
  // A kinematic body is marked static too (it has no mass): only bare objects stay out.
  if (object->isStaticObject() && !btRigidBody::upcast(object)) return;
  if (std::find(moving_.begin(), moving_.end(), object) != moving_.end()) return;
  moving_.push_back(object);
  movingSorted_ = false;
}

// Bullet takes a body out without asking removeCollisionObject: both forget it here.
void StepWorld::removeCollisionObject(btCollisionObject* object) {
  Forget(object);
  btDiscreteDynamicsWorld::removeCollisionObject(object);
}

void StepWorld::removeRigidBody(btRigidBody* body) {
  Forget(body);
  btDiscreteDynamicsWorld::removeRigidBody(body);
}

void StepWorld::Forget(btCollisionObject* object) {
  if (auto it = std::find(moving_.begin(), moving_.end(), object); it != moving_.end()) {
    moving_.erase(it);
    // A removal moves the world's last object into the gap.
    movingSorted_ = false;
  }
}

const std::vector<btCollisionObject*>& StepWorld::Moving() {
  if (!movingSorted_) {
    std::sort(moving_.begin(), moving_.end(), [](const auto* a, const auto* b) {
      return a->getWorldArrayIndex() < b->getWorldArrayIndex();
    });
    movingSorted_ = true;
  }
  return moving_;
}

void StepWorld::updateAabbs() {
  if (m_forceUpdateAllAabbs) return btDiscreteDynamicsWorld::updateAabbs();
  for (btCollisionObject* object : Moving())
    if (object->isActive()) updateSingleAabb(object);
}

void StepWorld::saveKinematicState(btScalar timeStep) {
  for (btCollisionObject* object : Moving()) {
    btRigidBody* body = btRigidBody::upcast(object);
    if (body && body->getActivationState() != ISLAND_SLEEPING && body->isKinematicObject())
      body->saveKinematicState(timeStep);
  }
}

}  // namespace egress::physics::internal
