/*
 * Answers questions about a finished Detour mesh: nearest point, path, ray and the polygons under
 * each gate. Queries first snap a world position to a polygon through Nearest and then work on
 * polygon references. Gates are switched by polygon flags, which the two filters read on the next
 * query, so nothing is rebuilt. FindGates has to run once the tiles are in the mesh; until then no
 * gate has polygons.
 */
#include "platform/nav/detail/NavMeshData.h"

#include <recastnavigation/DetourCommon.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace egress::nav::detail {

// The query keeps a plain pointer to the mesh, so the mesh must stay alive for as long as it is
// used. Throws if the query or its search nodes cannot be allocated.
NavMeshData::NavMeshData(std::unique_ptr<dtNavMesh, NavMeshDeleter> mesh,
                         const NavSettings& settings)
    : mesh_(std::move(mesh)), query_(dtAllocNavMeshQuery()), settings_(settings) {
  if (!query_ || dtStatusFailed(query_->init(mesh_.get(), SearchNodes)))
    throw std::runtime_error("out of memory for the nav mesh query");
  // One cost for every area, so a gate's ground is neither preferred nor avoided; only flags close
  // it.
  for (int area = 0; area < DT_MAX_AREAS; ++area) {
    filter_.setAreaCost(area, AreaCost);
    walkerFilter_.setAreaCost(area, AreaCost);
  }
  // A polygon with an excluded bit is impassable. BarredFlag stops the walker filter alone, so
  // barred ground is still found by Nearest and crossed by rays.
  filter_.setExcludeFlags(BlockedFlag);
  walkerFilter_.setExcludeFlags(BlockedFlag | BarredFlag);
}

namespace {

// Whether a point lies in a box (its ground outline, and its height with some slack).
bool Inside(const NavBox& box, Vector3 point) {
  // Turned into the box's own frame, where a rotated gate can be compared axis by axis. For a box
  // 2 m wide, a local x of 1.04 is inside and 1.06 is not.
  Vector3 local = box.rotation.Inverse() * (point - box.center);
  Vector3 h = box.size * 0.5f;
  const float slack = 0.05f;
  return std::abs(local.x) <= h.x + slack && std::abs(local.z) <= h.z + slack &&
         std::abs(local.y) <= h.y + 0.5f;
}

}  // namespace

// Assigns each polygon of the gate area to the first gate that contains its middle, so where gates
// overlap the lower index gets it. Running it again replaces the earlier lists.
void NavMeshData::FindGates(const std::vector<NavBox>& gates) {
  gatePolys_.assign(gates.size(), {});
  const dtNavMesh& m = *mesh_;
  for (int t = 0; t < m.getMaxTiles(); ++t) {
    const dtMeshTile* tile = m.getTile(t);
    // Slots without a tile have no header; there can be many, as the slot count is rounded up to a
    // power of two.
    if (!tile || !tile->header) continue;
    dtPolyRef base = m.getPolyRefBase(tile);
    for (int i = 0; i < tile->header->polyCount; ++i) {
      const dtPoly& poly = tile->polys[i];
      if (poly.getArea() != GateArea || poly.vertCount == 0) continue;
      Vector3 middle;
      for (int v = 0; v < poly.vertCount; ++v)
        middle = middle + FromDetour(&tile->verts[poly.verts[v] * 3]);
      // Polygons are convex, so the average of the corners lies within the outline.
      middle = middle * (1.0f / static_cast<float>(poly.vertCount));
      for (size_t g = 0; g < gates.size(); ++g)
        if (Inside(gates[g], middle)) {
          // The base holds the tile's part of the reference with the polygon bits at zero; or-ing
          // in the index completes it.
          gatePolys_[g].push_back(base | static_cast<dtPolyRef>(i));
          break;
        }
    }
  }
}

// An index out of range gives an empty list, which makes SetGateFlags do nothing for it.
const std::vector<dtPolyRef>& NavMeshData::GatePolygons(int gate) const {
  static const std::vector<dtPolyRef> none;
  return gate >= 0 && gate < GateCount() ? gatePolys_[static_cast<size_t>(gate)] : none;
}

// Replaces the whole flag set, so flags must include WalkableFlag for an open gate: at 0 both
// filters reject the polygon.
void NavMeshData::SetGateFlags(int gate, unsigned short flags) {
  for (dtPolyRef ref : GatePolygons(gate))
    mesh_->setPolyFlags(ref, flags);
}

int NavMeshData::PolygonCount() const {
  const dtNavMesh& m = *mesh_;
  int count = 0;
  for (int i = 0; i < m.getMaxTiles(); ++i) {
    const dtMeshTile* tile = m.getTile(i);
    if (tile && tile->header) count += tile->header->polyCount;
  }
  return count;
}

// Half extents of the search box: a radius of 0.3 m still reaches 1 m sideways, one of 0.8 m
// reaches 1.6 m.
Vector3 NavMeshData::PointExtents() const {
  float across = std::max(1.0f, settings_.agentRadius * 2);
  return {across, std::max(2.0f, settings_.agentHeight), across};
}

bool NavMeshData::Nearest(Vector3 point, Vector3 halfExtents, dtPolyRef& ref,
                          Vector3& onMesh) const {
  float p[3], e[3], nearest[3];
  ToDetour(point, p);
  ToDetour(halfExtents, e);
  ref = 0;
  // Detour reports success even when no polygon was in the box, so the reference has to be checked
  // as well.
  if (dtStatusFailed(query_->findNearestPoly(p, e, &filter_, &ref, nearest)) || ref == 0)
    return false;
  // The polygon's bounds met the box; the point on it may still lie outside.
  onMesh = FromDetour(nearest);
  Vector3 d = onMesh - point;
  const float slack = 1e-3f;
  if (std::abs(d.x) > halfExtents.x + slack || std::abs(d.y) > halfExtents.y + slack ||
      std::abs(d.z) > halfExtents.z + slack) {
    // onMesh has already been written at this point; after false it means nothing.
    ref = 0;
    return false;
  }
  return true;
}

// Finds a corridor of polygons, then pulls it tight into corners. Early returns give the status
// that ClearCorners left in path.
NavMeshPathStatus NavMeshData::FindPath(Vector3 from, Vector3 to, NavMeshPath& path,
                                        bool walker) const {
  path.ClearCorners();
  dtPolyRef startRef = 0, endRef = 0;
  Vector3 start, end;
  if (!Nearest(from, PointExtents(), startRef, start) || !Nearest(to, PointExtents(), endRef, end))
    return path.status;

  std::vector<dtPolyRef> polys(MaxPathPolys);
  int polyCount = 0;
  float s[3], e[3];
  ToDetour(start, s);
  ToDetour(end, e);
  dtStatus status = query_->findPath(startRef, endRef, s, e, walker ? &walkerFilter_ : &filter_,
                                     polys.data(), &polyCount, MaxPathPolys);
  if (dtStatusFailed(status) || polyCount == 0) return path.status;

  // The corridor also falls short of endRef when it is cut at MaxPathPolys, or when a walker's
  // goal lies behind or on barred ground; those paths count as partial too.
  bool complete = polys[static_cast<size_t>(polyCount - 1)] == endRef;
  if (!complete) {
    // The end is out of reach: stop at the point of the last polygon closest to it.
    float closest[3];
    if (dtStatusFailed(query_->closestPointOnPoly(polys[static_cast<size_t>(polyCount - 1)], e,
                                                  closest, nullptr)))
      return path.status;
    dtVcopy(e, closest);
  }
  std::vector<float> corners(MaxCorners * 3);
  int cornerCount = 0;
  if (dtStatusFailed(query_->findStraightPath(s, e, polys.data(), polyCount, corners.data(),
                                              nullptr, nullptr, &cornerCount, MaxCorners)))
    return path.status;
  path.corners.reserve(static_cast<size_t>(cornerCount));
  for (int i = 0; i < cornerCount; ++i)
    path.corners.push_back(FromDetour(&corners[static_cast<size_t>(i) * 3]));
  path.status = complete ? NavMeshPathStatus::PathComplete : NavMeshPathStatus::PathPartial;
  return path.status;
}

bool NavMeshData::SamplePosition(Vector3 point, float maxDistance, NavMeshHit& hit) const {
  hit = {};
  // Written as a negated comparison so that a NaN distance is refused too. One infinite or NaN
  // coordinate makes the sum non-finite.
  if (!(maxDistance >= 0) || !std::isfinite(point.x + point.y + point.z)) return false;
  dtPolyRef ref = 0;
  Vector3 onMesh;
  // Keeps the search box from being flat when maxDistance is 0.
  float reach = std::max(maxDistance, 1e-3f);
  if (!Nearest(point, {reach, reach, reach}, ref, onMesh)) return false;
  float distance = Vector3::Distance(point, onMesh);
  // The box reaches further at its corners than along its axes: with 1 m, up to about 1.73 m. This
  // cuts it back to a sphere.
  if (distance > maxDistance) return false;
  hit.hit = true;
  hit.position = onMesh;
  hit.distance = distance;
  // Straight up, whatever the slope of the ground.
  hit.normal = Vector3::Up();
  return true;
}

bool NavMeshData::Raycast(Vector3 from, Vector3 to, NavMeshHit& hit) const {
  hit = {};
  dtPolyRef startRef = 0;
  Vector3 start;
  if (!Nearest(from, PointExtents(), startRef, start)) {
    // Off the mesh the ray is stopped where it starts.
    hit.hit = true;
    hit.position = from;
    return true;
  }
  float s[3], e[3], t = 0, normal[3] = {0, 0, 0};
  ToDetour(start, s);
  ToDetour(to, e);
  std::vector<dtPolyRef> polys(MaxPathPolys);
  int polyCount = 0;
  query_->raycast(startRef, s, e, &filter_, &t, normal, polys.data(), &polyCount, MaxPathPolys);
  // Detour sets t to a huge value when the ray reaches its end, and to the fraction travelled when
  // a wall stops it.
  bool blocked = t <= 1.0f;
  float f = blocked ? t : 1.0f;
  // The ray runs over the ground plan, so the start's height stands in until the last polygon
  // supplies the real one; it stays if that lookup fails.
  Vector3 stop = Vector3::Lerp(start, {to.x, start.y, to.z}, f);
  if (polyCount > 0) {
    // The height of the mesh where the ray stopped.
    float p[3], height = stop.y;
    ToDetour(stop, p);
    if (dtStatusSucceed(
            query_->getPolyHeight(polys[static_cast<size_t>(polyCount - 1)], p, &height)))
      stop.y = height;
  }
  hit.hit = blocked;
  hit.position = stop;
  hit.normal = blocked ? FromDetour(normal) : Vector3::Zero();
  // Measured from the snapped start, not from the point passed in.
  hit.distance = Vector3::Distance(start, stop);
  return blocked;
}

}  // namespace egress::nav::detail
