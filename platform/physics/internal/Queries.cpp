/*
 * Answers ray, overlap and sweep queries against the Bullet world and turns what Bullet reports
 * into the engine's colliders. Candidates are filtered twice: MayMeet asks once per collision
 * object, through its broadphase proxy, before any exact geometry, and Accepts asks per collider
 * once the part is known. Rays and sweeps work in fractions of the path, 0 at the start and 1 at
 * the end, which are multiplied by the length to give distances. Both overlap queries gather
 * records and finish in InJoiningOrder, so their answers do not depend on the order in which
 * Bullet visits objects.
 */
#include "platform/physics/internal/Queries.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkConvexCast.h>

#include <algorithm>

#include "platform/engine/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/internal/BulletConvert.h"
#include "platform/physics/internal/Records.h"
#include "platform/physics/internal/WorldCore.h"

namespace egress::physics::internal {

namespace {

const Owner* OwnerOfProxy(const btBroadphaseProxy* proxy) {
  return OwnerOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
}

// Whether any collider of the proxy's collision object could pass the filter.
bool MayMeet(const btBroadphaseProxy* proxy, const QueryFilter& filter) {
  // An object without an owner has no colliders to report, so it is passed over here.
  const Owner* owner = OwnerOfProxy(proxy);
  return owner && filter.MayAccept(*owner);
}

// The collider behind a hit, when the filter lets it through.
ColliderRecord* Accepted(const btCollisionObject* object,
                         const btCollisionWorld::LocalShapeInfo* shapeInfo,
                         const QueryFilter& filter) {
  const Owner* owner = OwnerOf(object);
  if (!owner) return nullptr;
  // For a compound Bullet puts the child's index in m_triangleIndex; a plain shape comes without
  // shape info and is asked for as part -1.
  ColliderRecord* r = owner->Part(shapeInfo ? shapeInfo->m_triangleIndex : -1);
  return r && filter.Accepts(*r) ? r : nullptr;
}

// The collider's solid where Bullet has it now.
PlacedShape Placement(const ColliderRecord& r) {
  btTransform t = PartWorldTransform(r);
  PlacedShape placed{r.shape, FromBt(t.getOrigin()), FromBt(t.getRotation())};
  // The position above already comes from the part's world transform, so an offset left in the
  // shape would count a second time.
  placed.shape.offset = Vector3::Zero();
  return placed;
}

// Bullet gives some normals in the object's own frame; those are turned by its rotation only,
// since a direction has no position.
Vector3 WorldNormal(const btCollisionObject* object, const btVector3& normal, bool inWorld) {
  return FromBt(inWorld ? normal : object->getWorldTransform().getBasis() * normal).Normalized();
}

// Gathers the hits of one ray, either the nearest alone or all of them. The value returned from
// addSingleResult tells Bullet how far along the ray it still needs to look, so a rejected hit
// must return the old fraction: returning its own would hide colliders behind it.
class RayCallback : public btCollisionWorld::RayResultCallback {
 public:
  RayCallback(Vector3 from, Vector3 direction, float distance, const QueryFilter& filter, bool all)
      : from_(from), direction_(direction), distance_(distance), filter_(filter), all_(all) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override { return MayMeet(proxy, filter_); }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool inWorld) override {
    ColliderRecord* r = Accepted(result.m_collisionObject, result.m_localShapeInfo, filter_);
    if (!r) return m_closestHitFraction;
    Hit hit{r->collider, WorldNormal(result.m_collisionObject, result.m_hitNormalLocal, inWorld),
            static_cast<float>(result.m_hitFraction)};
    if (r->shape.kind != ColliderShape::Kind::Box) {
      // Bullet's convex cast is a few millimetres off on round shapes; their own
      // equations are exact.
      auto exact = Placement(*r).RaycastRound(from_, direction_, distance_);
      // Bullet may report a graze that the exact equation says is a miss; the limit stays as it
      // was.
      if (!exact) return m_closestHitFraction;
      hit.fraction = exact->distance / distance_;
      hit.normal = exact->normal;
      // The exact fraction can lie beyond the one Bullet offered, so it is compared again. On a
      // ray of length 10, an exact distance of 4 gives 0.4, which loses to a box already found at
      // 0.35.
      if (!all_ && hit.fraction >= m_closestHitFraction) return m_closestHitFraction;
    }
    m_collisionObject = result.m_collisionObject;
    if (all_) {
      hits.push_back(hit);
      return m_closestHitFraction;  // keep looking as far as the ray goes
    }
    // Replaces the earlier hit, so at most one is held when only the nearest is wanted.
    hits.assign(1, hit);
    m_closestHitFraction = hit.fraction;
    return hit.fraction;
  }

  struct Hit {
    Collider* collider;
    Vector3 normal;
    float fraction;
  };
  std::vector<Hit> hits;

 private:
  Vector3 from_, direction_;
  float distance_;
  const QueryFilter& filter_;
  bool all_;
};

// Shared by RayClosest and RayAll. The direction must have unit length, or the fractions would no
// longer scale to true distances.
std::vector<RaycastHit> Ray(const WorldCore& core, Vector3 from, Vector3 direction, float distance,
                            const QueryFilter& filter, bool all) {
  Vector3 to = from + direction * distance;
  RayCallback callback(from, direction, distance, filter, all);
  core.world().rayTest(ToBt(from), ToBt(to), callback);
  std::vector<RaycastHit> hits;
  hits.reserve(callback.hits.size());
  for (const auto& h : callback.hits) {
    // A fraction of 0.25 on a ray of length 8 gives a hit 2 along it.
    float d = h.fraction * distance;
    hits.push_back({h.collider, from + direction * d, h.normal, d});
  }
  // Bullet reports hits in the order it walks its objects, not by distance. Hits at equal distance
  // keep that order.
  std::stable_sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) {
    return a.distance < b.distance;
  });
  return hits;
}

// Collects the records behind every contact point of the query shape. One collider can give
// several points and so appear several times in found; InJoiningOrder removes the repeats.
class OverlapCallback : public btCollisionWorld::ContactResultCallback {
 public:
  OverlapCallback(const btCollisionObject& query, const QueryFilter& filter)
      : query_(query), filter_(filter) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override { return MayMeet(proxy, filter_); }
  btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* w0, int,
                           int index0, const btCollisionObjectWrapper* w1, int,
                           int index1) override {
    // A positive distance is a gap between the shapes; exactly 0 is a touch and counts.
    if (point.getDistance() > 0) return 0;
    // The query may come as either side of the pair, so the other object and its part index must
    // be taken from the same side.
    bool firstIsQuery = w0->getCollisionObject() == &query_;
    const btCollisionObject* other = (firstIsQuery ? w1 : w0)->getCollisionObject();
    const Owner* owner = OwnerOf(other);
    if (!owner) return 0;
    ColliderRecord* r = owner->Part(firstIsQuery ? index1 : index0);
    if (r && filter_.Accepts(*r)) found.push_back(r);
    return 0;
  }
  std::vector<ColliderRecord*> found;

 private:
  const btCollisionObject& query_;
  const QueryFilter& filter_;
};

// Keeps the nearest accepted hit of a sweep. It stores what it is given without comparing
// fractions, so a caller must pass only hits nearer than m_closestHitFraction. A hit the filter
// refuses leaves that limit alone, and colliders further on can still be found.
class SweepCallback : public btCollisionWorld::ConvexResultCallback {
 public:
  explicit SweepCallback(const QueryFilter& filter) : filter_(filter) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override { return MayMeet(proxy, filter_); }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool inWorld) override {
    ColliderRecord* r = Accepted(result.m_hitCollisionObject, result.m_localShapeInfo, filter_);
    if (!r) return m_closestHitFraction;
    collider = r->collider;
    normal = WorldNormal(result.m_hitCollisionObject, result.m_hitNormalLocal, inWorld);
    point = FromBt(result.m_hitPointLocal);  // Bullet gives it in world space
    m_closestHitFraction = result.m_hitFraction;
    return result.m_hitFraction;
  }
  Collider* collider = nullptr;
  Vector3 normal, point;

 private:
  const QueryFilter& filter_;
};

// The colliders whose bounds the swept shape's bounds pass, each cast against. A convex
// one takes GJK's cast, which needs no penetration depth; Bullet's own sweep works out a
// depth at every touch, several times dearer for a character resting on a floor.
class SweepCandidates : public btBroadphaseRayCallback {
 public:
  SweepCandidates(const btConvexShape& shape, const btTransform& from, const btTransform& to,
                  const QueryFilter& filter, SweepCallback& result)
      : shape_(shape), from_(from), to_(to), filter_(filter), result_(result) {
    // The broadphase reads these inherited fields for its slab test, so they must be set before
    // rayTest. A path of (0, 0, -4) gives the direction (0, 0, -1), a large number for the
    // inverses of x and y, -1 for z, a sign set on z only, and a length of 4. A path of almost no
    // length gets a zero direction, as normalizing it would divide by nearly zero.
    btVector3 path = to.getOrigin() - from.getOrigin();
    btVector3 direction = path.fuzzyZero() ? btVector3(0, 0, 0) : path.normalized();
    for (int i = 0; i < 3; ++i) {
      m_rayDirectionInverse[i] = direction[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / direction[i];
      m_signs[i] = m_rayDirectionInverse[i] < 0;
    }
    m_lambda_max = direction.dot(path);
  }

  bool process(const btBroadphaseProxy* proxy) override {
    // A hit at fraction 0 is at the very start; nothing can be nearer, so the remaining candidates
    // need no cast.
    if (result_.m_closestHitFraction <= 0) return false;
    if (!MayMeet(proxy, filter_)) return true;
    auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
    const btCollisionShape* target = object->getCollisionShape();
    // GJK's cast takes convex shapes only. Compounds go through Bullet's sweep, which visits the
    // children and supplies the index that Accepted needs.
    if (target->isConvex())
      Cast(*object, static_cast<const btConvexShape&>(*target));
    else
      btCollisionWorld::objectQuerySingle(&shape_, from_, to_, object, target,
                                          object->getWorldTransform(), result_, 0);
    return true;
  }

 private:
  void Cast(const btCollisionObject& object, const btConvexShape& target) {
    btConvexCast::CastResult cast;
    cast.m_fraction = result_.m_closestHitFraction;
    btVoronoiSimplexSolver simplex;
    btGjkConvexCast caster(&shape_, &target, &simplex);
    // Passed as both start and end: the target stands still while the shape moves.
    const btTransform& at = object.getWorldTransform();
    if (!caster.calcTimeOfImpact(from_, to_, at, at, cast)) return;
    // Too short to normalize into a dependable direction: the limit is on the squared length, so
    // it means a length of 0.01.
    if (cast.m_normal.length2() <= btScalar(1e-4)) return;
    // SweepCallback would overwrite a nearer hit; on a tie the first one found stays.
    if (cast.m_fraction >= result_.m_closestHitFraction) return;
    cast.m_normal.normalize();
    // No shape info, because a convex target is not a compound; the normal is already in world
    // space, hence the true below.
    btCollisionWorld::LocalConvexResult local(&object, nullptr, cast.m_normal, cast.m_hitPoint,
                                              cast.m_fraction);
    result_.addSingleResult(local, true);
  }

  const btConvexShape& shape_;
  // Held by reference, like the shape and the filter: they must outlive the walk, as they do in
  // Sweep.
  const btTransform& from_;
  const btTransform& to_;
  const QueryFilter& filter_;
  SweepCallback& result_;
};

// Reorders and shortens the caller's list in place. Sorting first puts repeats side by side, which
// unique needs: orders 7, 3, 7 become 3, 7.
std::vector<Collider*> InJoiningOrder(std::vector<ColliderRecord*>& found) {
  std::sort(found.begin(), found.end(),
            [](const ColliderRecord* a, const ColliderRecord* b) { return a->order < b->order; });
  found.erase(std::unique(found.begin(), found.end()), found.end());
  std::vector<Collider*> colliders;
  colliders.reserve(found.size());
  for (const ColliderRecord* r : found)
    colliders.push_back(r->collider);
  return colliders;
}

// Only notes the owners whose bounds meet the box; OverlapBall examines their parts after the
// walk.
struct Candidates : btBroadphaseAabbCallback {
  explicit Candidates(const QueryFilter& f) : filter(f) {}
  bool process(const btBroadphaseProxy* proxy) override {
    if (MayMeet(proxy, filter)) owners.push_back(OwnerOfProxy(proxy));
    return true;
  }
  const QueryFilter& filter;
  std::vector<const Owner*> owners;
};

}  // namespace

// A cheap first test that may say yes when no collider passes. With triggers ignored, an object
// whose trigger is on a wanted layer and whose solid is on another gets through here, and Accepts
// then refuses both parts. It must not refuse an object with an acceptable part, since that part
// would never be tested.
bool QueryFilter::MayAccept(const Owner& owner) const {
  return (owner.layers & mask.bits) != 0 && (triggers == QueryTriggers::Collide || owner.hasSolid);
}

bool QueryFilter::Accepts(const ColliderRecord& r) const {
  if (!mask.Contains(r.layer)) return false;
  if (r.trigger && triggers == QueryTriggers::Ignore) return false;
  // Colliders at or below the ignored object are left out, so a character's query can skip its
  // own.
  return !ignore || !r.collider->transform().IsChildOf(ignore->transform());
}

std::optional<RaycastHit> RayClosest(const WorldCore& core, Vector3 from, Vector3 direction,
                                     float distance, const QueryFilter& filter) {
  // With all set to false the list holds one hit at most.
  auto hits = Ray(core, from, direction, distance, filter, false);
  if (hits.empty()) return std::nullopt;
  return hits.front();
}

std::vector<RaycastHit> RayAll(const WorldCore& core, Vector3 from, Vector3 direction,
                               float distance, const QueryFilter& filter) {
  return Ray(core, from, direction, distance, filter, true);
}

std::vector<Collider*> Overlap(WorldCore& core, btCollisionShape& shape, const btTransform& where,
                               const QueryFilter& filter) {
  // A temporary object that is not added to the world; contactTest needs just its shape and
  // transform.
  btCollisionObject query;
  query.setCollisionShape(&shape);
  query.setWorldTransform(where);
  OverlapCallback callback(query, filter);
  core.world().contactTest(&query, callback);
  return InJoiningOrder(callback.found);
}

std::vector<Collider*> OverlapBall(WorldCore& core, Vector3 center, float radius,
                                   const QueryFilter& filter) {
  Candidates candidates(filter);
  // Half the edge of the box around the ball. The box also takes in what lies near its corners,
  // and the distance test below drops that.
  Vector3 reach = Vector3::One() * radius;
  core.world().getBroadphase()->aabbTest(ToBt(center - reach), ToBt(center + reach), candidates);
  std::vector<ColliderRecord*> found;
  for (const Owner* owner : candidates.owners)
    for (ColliderRecord* part : owner->Parts()) {
      if (!filter.Accepts(*part)) continue;
      Vector3 nearest = Placement(*part).ClosestPoint(center);
      // Squares are compared to save a root. With radius 2, a nearest point offset by (1.5, 1.5,
      // 0) is inside the box, but 4.5 exceeds 4 and it is refused; equality is a touch and counts.
      if ((nearest - center).SqrMagnitude() <= radius * radius) found.push_back(part);
    }
  return InJoiningOrder(found);
}

std::optional<RaycastHit> Sweep(const WorldCore& core, const btConvexShape& shape,
                                const btTransform& from, Vector3 direction, float distance,
                                const QueryFilter& filter) {
  // Only the origin moves; the shape keeps its rotation along the whole path.
  btTransform to = from;
  to.setOrigin(from.getOrigin() + ToBt(direction * distance));
  SweepCallback callback(filter);
  // The walk widens the path by the shape's own bounds, turned as it is but not placed.
  btVector3 low, high;
  shape.getAabb(btTransform(from.getRotation()), low, high);
  SweepCandidates candidates(shape, from, to, filter, callback);
  core.broadphase().rayTest(from.getOrigin(), to.getOrigin(), candidates, low, high);
  if (!callback.collider) return std::nullopt;
  // The point is where the surfaces meet, while the distance is how far the shape travelled:
  // fraction 0.5 of 6 gives 3.
  return RaycastHit{callback.collider, callback.point, callback.normal,
                    static_cast<float>(callback.m_closestHitFraction) * distance};
}

}  // namespace egress::physics::internal
