#pragma once

#include <btBulletDynamicsCommon.h>

#include <optional>
#include <vector>

#include "platform/engine/Layers.h"
#include "platform/physics/PhysicsTypes.h"

namespace egress {
class GameObject;
}

namespace egress::physics::internal {

class WorldCore;
struct ColliderRecord;
struct Owner;

// Which colliders a query may report.
struct QueryFilter {
  LayerMask mask;
  QueryTriggers triggers = QueryTriggers::Collide;
  const GameObject* ignore = nullptr;  // this object and those below it

  // Whether any collider of the collision object could pass (asked before the exact test).
  bool MayAccept(const Owner& owner) const;
  bool Accepts(const ColliderRecord& record) const;
};

// Rays from `from` along the unit `direction`, up to `distance`.
std::optional<RaycastHit> RayClosest(const WorldCore& core, Vector3 from, Vector3 direction,
                                     float distance, const QueryFilter& filter);
std::vector<RaycastHit> RayAll(const WorldCore& core, Vector3 from, Vector3 direction,
                               float distance, const QueryFilter& filter);
// Colliders that the ball intersects or touches, in joining order: Bullet's broadphase
// finds the candidates, each collider's own equations decide.
std::vector<Collider*> OverlapBall(WorldCore& core, Vector3 center, float radius,
                                   const QueryFilter& filter);
// Colliders that the shape, placed at `where`, intersects or touches; in joining order.
std::vector<Collider*> Overlap(WorldCore& core, btCollisionShape& shape, const btTransform& where,
                               const QueryFilter& filter);
// The first collider the shape meets moving from `from` along the unit `direction`.
std::optional<RaycastHit> Sweep(const WorldCore& core, const btConvexShape& shape,
                                const btTransform& from, Vector3 direction, float distance,
                                const QueryFilter& filter);

}  // namespace egress::physics::internal
