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

// Whether two boxes intersect or touch, by their separating axes: the faces of each, and
// the crossings of an edge of one with an edge of the other. A box's volume is its whole
// box (the margin Bullet rounds its edges by is inside it). Sets the touch point on b (its
// point nearest to a's centre) and the normal from b's centre towards a's.
std::optional<Touch> BoxBox(const btBoxShape& a, const btTransform& poseA, const btBoxShape& b,
                            const btTransform& poseB) {
  // Edges nearly parallel make a crossing axis of almost no length; this keeps its test
  // from dividing noise.
  constexpr btScalar Parallel = 1e-6f;
  const btVector3 ha = a.getHalfExtentsWithMargin();
  const btVector3 hb = b.getHalfExtentsWithMargin();
  const btMatrix3x3 rot = poseB.getBasis().transposeTimes(poseA.getBasis());  // a's axes in b
  const btVector3 t = poseB.invXform(poseA.getOrigin());                      // a's centre in b
  btScalar abs[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      abs[i][j] = btFabs(rot[i][j]) + Parallel;
  for (int i = 0; i < 3; ++i) {  // b's faces
    btScalar ra = ha[0] * abs[i][0] + ha[1] * abs[i][1] + ha[2] * abs[i][2];
    if (btFabs(t[i]) > hb[i] + ra) return std::nullopt;
  }
  for (int j = 0; j < 3; ++j) {  // a's faces
    btScalar rb = hb[0] * abs[0][j] + hb[1] * abs[1][j] + hb[2] * abs[2][j];
    btScalar along = t[0] * rot[0][j] + t[1] * rot[1][j] + t[2] * rot[2][j];
    if (btFabs(along) > ha[j] + rb) return std::nullopt;
  }
  for (int i = 0; i < 3; ++i) {  // b's edge i crossed with a's edge j
    int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      btScalar ra = ha[j1] * abs[i][j2] + ha[j2] * abs[i][j1];
      btScalar rb = hb[i1] * abs[i2][j] + hb[i2] * abs[i1][j];
      btScalar along = t[i2] * rot[i1][j] - t[i1] * rot[i2][j];
      if (btFabs(along) > ra + rb) return std::nullopt;
    }
  }
  btVector3 closest(std::clamp(t.x(), -hb.x(), hb.x()), std::clamp(t.y(), -hb.y(), hb.y()),
                    std::clamp(t.z(), -hb.z(), hb.z()));
  btVector3 normal = t.length2() > SIMD_EPSILON ? t.normalized() : btVector3(0, 1, 0);
  return Touch{poseB(closest), poseB.getBasis() * normal, 0};
}

// The least squared distance between the segment p + s (q - p), s in [0, 1], and the box
// of half extents h at the origin, with the segment's parameter there. The squared
// distance is a sum over the axes of a square that is zero while the point lies between
// that axis's faces: a quadratic between the parameters where the segment crosses a face
// plane, whose least value on each piece is found exactly.
btScalar SegmentBoxDistance2(const btVector3& p, const btVector3& q, const btVector3& h,
                             btScalar& where) {
  const btVector3 d = q - p;
  btScalar cuts[8];
  int count = 0;
  cuts[count++] = 0;
  for (int i = 0; i < 3; ++i) {
    if (d[i] == 0) continue;
    for (btScalar face : {-h[i], h[i]}) {
      btScalar s = (face - p[i]) / d[i];
      if (s > 0 && s < 1) cuts[count++] = s;
    }
  }
  cuts[count++] = 1;
  for (int k = 1; k < count; ++k)  // at most eight: sorted in place
    for (int m = k; m > 0 && cuts[m - 1] > cuts[m]; --m)
      std::swap(cuts[m - 1], cuts[m]);
  auto distance2 = [&](btScalar s) {
    btScalar sum = 0;
    for (int i = 0; i < 3; ++i) {
      btScalar x = p[i] + d[i] * s;
      btScalar out = x > h[i] ? x - h[i] : (x < -h[i] ? -h[i] - x : 0);
      sum += out * out;
    }
    return sum;
  };
  btScalar best = distance2(0);
  where = 0;
  for (int k = 0; k + 1 < count; ++k) {
    btScalar lo = cuts[k], hi = cuts[k + 1];
    if (hi <= lo) continue;
    // On this piece each axis is either inside (no term) or beyond one face: the term is
    // (p + d s - face)^2, and the least of the sum lies where its slope is zero.
    btScalar mid = (lo + hi) / 2, num = 0, den = 0;
    for (int i = 0; i < 3; ++i) {
      btScalar x = p[i] + d[i] * mid;
      if (x > h[i] || x < -h[i]) {
        btScalar face = x > h[i] ? h[i] : -h[i];
        num += (p[i] - face) * d[i];
        den += d[i] * d[i];
      }
    }
    btScalar s = den > 0 ? std::clamp(-num / den, lo, hi) : mid;
    for (btScalar candidate : {s, hi}) {
      btScalar value = distance2(candidate);
      if (value < best) {
        best = value;
        where = candidate;
      }
    }
  }
  return best;
}

// A capsule against a box: the capsule touches it when its segment comes within the
// radius of the whole box.
std::optional<Touch> CapsuleBox(const btCapsuleShape& capsule, const btTransform& poseA,
                                const btBoxShape& box, const btTransform& poseB) {
  btVector3 a0, a1;
  CapsuleSegment(capsule, poseA, a0, a1);
  const btVector3 p = poseB.invXform(a0), q = poseB.invXform(a1);
  const btVector3 h = box.getHalfExtentsWithMargin();
  btScalar where = 0;
  btScalar gap2 = SegmentBoxDistance2(p, q, h, where);
  btScalar radius = capsule.getRadius();
  if (gap2 > radius * radius) return std::nullopt;
  btVector3 centre = p + (q - p) * where;
  btVector3 closest(std::clamp(centre.x(), -h.x(), h.x()), std::clamp(centre.y(), -h.y(), h.y()),
                    std::clamp(centre.z(), -h.z(), h.z()));
  btVector3 out = centre - closest;
  btVector3 normal = out.length2() > SIMD_EPSILON ? out.normalized() : btVector3(0, 1, 0);
  return Touch{poseB(closest), poseB.getBasis() * normal, btSqrt(gap2) - radius};
}

// Two capsules: GJK finds the distance between their segments, to which both radii add;
// segments that cross are deeper than that. Only when GJK gives up on touching shapes does
// it take Bullet's penetration solver.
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

// The same touch seen from the other shape: the point on a, the normal from it towards b.
Touch TurnedRound(const Touch& t) {
  return Touch{t.pointOnB + t.normalOnB * t.distance, -t.normalOnB, t.distance};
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
  const int typeA = shapeA.getShapeType(), typeB = shapeB.getShapeType();
  if (typeA == SPHERE_SHAPE_PROXYTYPE) {
    auto radius = static_cast<const btSphereShape&>(shapeA).getRadius();
    return SphereAgainst(poseA.getOrigin(), radius, shapeB, poseB);
  }
  if (typeB == SPHERE_SHAPE_PROXYTYPE) {
    auto radius = static_cast<const btSphereShape&>(shapeB).getRadius();
    std::optional<Touch> t = SphereAgainst(poseB.getOrigin(), radius, shapeA, poseA);
    return t ? std::optional<Touch>(TurnedRound(*t)) : t;
  }
  if (typeA == BOX_SHAPE_PROXYTYPE && typeB == BOX_SHAPE_PROXYTYPE)
    return BoxBox(static_cast<const btBoxShape&>(shapeA), poseA,
                  static_cast<const btBoxShape&>(shapeB), poseB);
  if (typeA == CAPSULE_SHAPE_PROXYTYPE && typeB == BOX_SHAPE_PROXYTYPE)
    return CapsuleBox(static_cast<const btCapsuleShape&>(shapeA), poseA,
                      static_cast<const btBoxShape&>(shapeB), poseB);
  if (typeA == BOX_SHAPE_PROXYTYPE && typeB == CAPSULE_SHAPE_PROXYTYPE) {
    std::optional<Touch> t = CapsuleBox(static_cast<const btCapsuleShape&>(shapeB), poseB,
                                        static_cast<const btBoxShape&>(shapeA), poseA);
    return t ? std::optional<Touch>(TurnedRound(*t)) : t;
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
                                      btManifoldResult*) {
  const btCollisionObject* objectA = a->getCollisionObject();
  const btCollisionObject* objectB = b->getCollisionObject();
  if (!manifold_) manifold_ = m_dispatcher->getNewManifold(objectA, objectB);
  manifold_->clearManifold();  // one fresh point a step, or none
  std::optional<Touch> touch = Overlap(*a, *b);
  if (!touch) return;
  // The point goes straight into the emptied manifold: Bullet's general path would look
  // for a cached point to merge it with and mix friction, which a trigger never has.
  bool swapped = manifold_->getBody0() != objectA;
  btVector3 onA = touch->pointOnB + touch->normalOnB * touch->distance;
  btVector3 onB = touch->pointOnB;
  btVector3 normal = touch->normalOnB;
  if (swapped) {
    std::swap(onA, onB);
    normal = -normal;
  }
  btManifoldPoint point(manifold_->getBody0()->getWorldTransform().invXform(onA),
                        manifold_->getBody1()->getWorldTransform().invXform(onB), normal,
                        touch->distance);
  point.m_positionWorldOnA = onA;
  point.m_positionWorldOnB = onB;
  manifold_->addManifoldPoint(point);
}

void TriggerOverlap::getAllContactManifolds(btManifoldArray& manifolds) {
  if (manifold_) manifolds.push_back(manifold_);
}

}  // namespace egress::physics::internal
