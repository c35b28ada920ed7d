#include "platform/physics/internal/TriggerOverlap.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <optional>

namespace egress::physics::internal {

namespace {

// Where two shapes touch: a point on the second, the normal from it towards the first,
// and how deep they overlap (the distance, negative).
struct Touch {
  btVector3 pointOnB;
  btVector3 normalOnB;
  btScalar distance;
};

btVector3 ClosestOnSegment(const btVector3& p, const btVector3& a, const btVector3& b) {
  btVector3 ab = b - a;
  btScalar length2 = ab.length2();
  btScalar t = length2 > 0 ? std::clamp((p - a).dot(ab) / length2, btScalar(0), btScalar(1)) : 0;
  return a + ab * t;
}

// A ball (centre, radius) against a ball around the point `q` on the other shape, whose
// own surface lies `qRadius` out from q.
std::optional<Touch> Balls(const btVector3& centre, btScalar radius, const btVector3& q,
                           btScalar qRadius) {
  btVector3 d = centre - q;
  btScalar gap = d.length();
  if (gap > radius + qRadius) return std::nullopt;
  btVector3 normal = gap > SIMD_EPSILON ? d / gap : btVector3(0, 1, 0);
  return Touch{q + normal * qRadius, normal, gap - radius - qRadius};
}

std::optional<Touch> SphereBox(const btVector3& centre, btScalar radius, const btBoxShape& box,
                               const btTransform& boxPose) {
  btVector3 local = boxPose.invXform(centre);
  btVector3 half = box.getHalfExtentsWithMargin();
  btVector3 closest(std::clamp(local.x(), -half.x(), half.x()),
                    std::clamp(local.y(), -half.y(), half.y()),
                    std::clamp(local.z(), -half.z(), half.z()));
  if (closest == local) {
    // The centre is inside: the touch is at the nearest face.
    btVector3 out = half - local.absolute();
    int axis = out.minAxis();
    btVector3 normal(0, 0, 0);
    normal[axis] = local[axis] < 0 ? -1 : 1;
    closest[axis] = half[axis] * normal[axis];
    return Touch{boxPose(closest), boxPose.getBasis() * normal, -out[axis] - radius};
  }
  return Balls(centre, radius, boxPose(closest), 0);
}

void CapsuleSegment(const btCapsuleShape& capsule, const btTransform& pose, btVector3& a,
                    btVector3& b) {
  btVector3 axis(0, 0, 0);
  axis[capsule.getUpAxis()] = capsule.getHalfHeight();
  a = pose(-axis);
  b = pose(axis);
}

// The sphere is the first shape; the normal points from the other shape towards it.
std::optional<Touch> SphereAgainst(const btVector3& centre, btScalar radius,
                                   const btCollisionShape& other, const btTransform& pose) {
  switch (other.getShapeType()) {
    case BOX_SHAPE_PROXYTYPE:
      return SphereBox(centre, radius, static_cast<const btBoxShape&>(other), pose);
    case SPHERE_SHAPE_PROXYTYPE:
      return Balls(centre, radius, pose.getOrigin(),
                   static_cast<const btSphereShape&>(other).getRadius());
    case CAPSULE_SHAPE_PROXYTYPE: {
      const auto& capsule = static_cast<const btCapsuleShape&>(other);
      btVector3 a, b;
      CapsuleSegment(capsule, pose, a, b);
      return Balls(centre, radius, ClosestOnSegment(centre, a, b), capsule.getRadius());
    }
    default:
      return std::nullopt;
  }
}

// Any two of boxes, spheres and capsules: GJK finds the distance between their cores
// (a capsule's segment, a box shrunk by its margin), to which both margins add; cores that
// overlap are deeper than that. Only when GJK gives up on touching shapes does it take
// Bullet's penetration solver.
std::optional<Touch> Convex(const btConvexShape& a, const btTransform& poseA,
                            const btConvexShape& b, const btTransform& poseB) {
  btGjkEpaSolver2::sResults r;
  btVector3 guess = poseA.getOrigin() - poseB.getOrigin();
  btScalar margins = a.getMargin() + b.getMargin();
  if (btGjkEpaSolver2::Distance(&a, poseA, &b, poseB, guess, r)) {
    btScalar gap = (r.witnesses[0] - r.witnesses[1]).length();
    if (gap > margins) return std::nullopt;
    btVector3 normal =
        gap > SIMD_EPSILON ? (r.witnesses[0] - r.witnesses[1]) / gap : btVector3(0, 1, 0);
    return Touch{r.witnesses[1] + normal * b.getMargin(), normal, gap - margins};
  }
  if (r.status == btGjkEpaSolver2::sResults::Penetrating) {
    // The cores overlap: deeper than both margins, which is all a trigger asks.
    btVector3 normal = guess.length2() > SIMD_EPSILON ? guess.normalized() : btVector3(0, 1, 0);
    return Touch{poseB.getOrigin(), normal, -margins};
  }
  if (!btGjkEpaSolver2::Penetration(&a, poseA, &b, poseB, guess, r)) return std::nullopt;
  // The witnesses are the deepest points; the normal points from b into a.
  return Touch{r.witnesses[1], -r.normal, -(r.witnesses[0] - r.witnesses[1]).length()};
}

bool Supported(const btCollisionShape& s) {
  int type = s.getShapeType();
  return type == BOX_SHAPE_PROXYTYPE || type == SPHERE_SHAPE_PROXYTYPE ||
         type == CAPSULE_SHAPE_PROXYTYPE;
}

// How the two shapes touch, seen from b: a point on b, the normal from b towards a.
std::optional<Touch> Overlap(const btCollisionObjectWrapper& a, const btCollisionObjectWrapper& b) {
  const btCollisionShape& shapeA = *a.getCollisionShape();
  const btCollisionShape& shapeB = *b.getCollisionShape();
  const btTransform& poseA = a.getWorldTransform();
  const btTransform& poseB = b.getWorldTransform();
  if (shapeA.getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
    auto radius = static_cast<const btSphereShape&>(shapeA).getRadius();
    return SphereAgainst(poseA.getOrigin(), radius, shapeB, poseB);
  }
  if (shapeB.getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
    auto radius = static_cast<const btSphereShape&>(shapeB).getRadius();
    std::optional<Touch> t = SphereAgainst(poseB.getOrigin(), radius, shapeA, poseA);
    if (!t) return t;
    // Turned round: the point on the sphere, the normal from it towards a.
    return Touch{t->pointOnB + t->normalOnB * t->distance, -t->normalOnB, t->distance};
  }
  return Convex(static_cast<const btConvexShape&>(shapeA), poseA,
                static_cast<const btConvexShape&>(shapeB), poseB);
}

}  // namespace

bool TriggerOverlap::Handles(const btCollisionShape& a, const btCollisionShape& b) {
  return Supported(a) && Supported(b);
}

TriggerOverlap::TriggerOverlap(const btCollisionAlgorithmConstructionInfo& info)
    : btCollisionAlgorithm(info) {}

TriggerOverlap::~TriggerOverlap() {
  if (manifold_) m_dispatcher->releaseManifold(manifold_);
}

void TriggerOverlap::processCollision(const btCollisionObjectWrapper* a,
                                      const btCollisionObjectWrapper* b, const btDispatcherInfo&,
                                      btManifoldResult* result) {
  if (!manifold_)
    manifold_ = m_dispatcher->getNewManifold(a->getCollisionObject(), b->getCollisionObject());
  result->setPersistentManifold(manifold_);
  manifold_->clearManifold();  // one fresh point a step, or none
  std::optional<Touch> touch = Overlap(*a, *b);
  if (touch) result->addContactPoint(touch->normalOnB, touch->pointOnB, touch->distance);
}

void TriggerOverlap::getAllContactManifolds(btManifoldArray& manifolds) {
  if (manifold_) manifolds.push_back(manifold_);
}

}  // namespace egress::physics::internal
