#pragma once

#include <BulletCollision/BroadphaseCollision/btCollisionAlgorithm.h>

class btCollisionShape;
class btPersistentManifold;

namespace egress::physics::internal {

// A trigger needs to know only whether it overlaps something, never how deep or where the
// deepest points are. For boxes, spheres and capsules this answers with one contact point a
// step: exact closed forms for a sphere, the distance between the shapes' cores otherwise,
// where Bullet's general convex test would run its penetration solver on every step the
// two overlap.
class TriggerOverlap : public btCollisionAlgorithm {
 public:
  // Whether this handles a pair of these shapes.
  static bool Handles(const btCollisionShape& a, const btCollisionShape& b);

  explicit TriggerOverlap(const btCollisionAlgorithmConstructionInfo& info);
  ~TriggerOverlap() override;

  void processCollision(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b,
                        const btDispatcherInfo& info, btManifoldResult* result) override;
  btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                 btManifoldResult*) override {
    return 1;  // triggers never stop anything
  }
  void getAllContactManifolds(btManifoldArray& manifolds) override;

 private:
  btPersistentManifold* manifold_ = nullptr;
};

}  // namespace egress::physics::internal
