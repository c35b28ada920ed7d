#pragma once

#include <btBulletDynamicsCommon.h>

#include <vector>

namespace egress::physics::internal {

// Bullet's dynamics world, with the per-step passes over every collision object (bounds,
// kinematic state, islands) walking only the objects that are not static. A level's
// thousand walls are static colliders, asleep, never in an island and moved (rarely) by
// WorldCore itself, which updates their bounds; Bullet would visit each of them five times
// a step to find nothing to do. Every body is walked; a static object that is no body keeps
// its kind while it is in the world: WorldCore takes a collider out and adds it again when
// it starts or stops moving with a body.
class StepWorld : public btDiscreteDynamicsWorld {
 public:
  StepWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
            btCollisionConfiguration* config);
  ~StepWorld() override;
  StepWorld(const StepWorld&) = delete;
  StepWorld& operator=(const StepWorld&) = delete;

  void addCollisionObject(btCollisionObject* object, int group, int mask) override;
  void removeCollisionObject(btCollisionObject* object) override;
  void removeRigidBody(btRigidBody* body) override;
  void updateAabbs() override;

  // The bodies and the objects added not static, in the order of the world's own list (which a
  // removal reorders), as Bullet's passes would meet them.
  const std::vector<btCollisionObject*>& Moving();

 protected:
  void saveKinematicState(btScalar timeStep) override;

 private:
  class Islands;
  void Forget(btCollisionObject* object);
  std::vector<btCollisionObject*> moving_;
  bool movingSorted_ = true;
};

}  // namespace egress::physics::internal
