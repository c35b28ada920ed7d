#pragma once

// Inside the navigation module only: this header carries Detour types, which game code
// never sees.

#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshQuery.h>

#include <memory>
#include <vector>

#include "platform/math/Vector3.h"
#include "platform/nav/NavGeometry.h"
#include "platform/nav/NavPath.h"
#include "platform/nav/NavSettings.h"

namespace egress::nav::detail {

inline void ToDetour(Vector3 v, float out[3]) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = v.z;
}
inline Vector3 FromDetour(const float* v) {
  return {v[0], v[1], v[2]};
}

struct NavMeshDeleter {
  void operator()(dtNavMesh* mesh) const { dtFreeNavMesh(mesh); }
  void operator()(dtNavMeshQuery* query) const { dtFreeNavMeshQuery(query); }
};

// A built nav mesh with the query object that answers paths, nearest points and rays on
// it. Queries are answered at once (not sliced over frames).
class NavMeshData {
 public:
  // Polygons a path may cross, and corners it may have.
  static constexpr int MaxPathPolys = 4096;
  static constexpr int MaxCorners = 1024;
  static constexpr int SearchNodes = 16384;
  // The cost of a metre walked. Below 1 the search trusts its straight-line estimate of
  // the way left more than the way walked (by 1/0.7) and looks at far fewer polygons: on
  // the 100 m benchmark level a sixth of the time, for a path 0.1 % longer.
  static constexpr float AreaCost = 0.7f;
  // Every polygon carries WalkableFlag; the polygons of a shut gate carry BlockedFlag too,
  // which every query and agent leaves out; those of a barred gate BarredFlag, which only a
  // walker's path leaves out. The ground under gates is GateArea.
  static constexpr unsigned short WalkableFlag = 1;
  static constexpr unsigned short BlockedFlag = 2;
  static constexpr unsigned short BarredFlag = 4;
  static constexpr unsigned char GateArea = 1;

  NavMeshData(std::unique_ptr<dtNavMesh, NavMeshDeleter> mesh, const NavSettings& settings);

  dtNavMesh& mesh() const { return *mesh_; }
  const dtNavMeshQuery& query() const { return *query_; }
  const dtQueryFilter& filter() const { return filter_; }
  const NavSettings& settings() const { return settings_; }
  int PolygonCount() const;

  // How far from a point the mesh is looked for when a path or an agent starts or ends
  // there: a little wider than an agent, and an agent's height up and down.
  Vector3 PointExtents() const;

  // The polygon nearest to a point within half extents, and the closest point on it.
  bool Nearest(Vector3 point, Vector3 halfExtents, dtPolyRef& ref, Vector3& onMesh) const;
  // Complete, partial (ends as close to `to` as the mesh allows) or invalid.
  // With `walker`, barred gates are left out too.
  NavMeshPathStatus FindPath(Vector3 from, Vector3 to, NavMeshPath& path,
                             bool walker = false) const;
  // The nearest point within maxDistance of a point.
  bool SamplePosition(Vector3 point, float maxDistance, NavMeshHit& hit) const;
  // Walks a straight line over the mesh from `from` towards `to`; true when an edge of the
  // mesh stops it first.
  bool Raycast(Vector3 from, Vector3 to, NavMeshHit& hit) const;

  // Finds the polygons of each gate (of the geometry the mesh was built from): those of
  // the gate's area whose middle lies in its box.
  void FindGates(const std::vector<NavBox>& gates);
  int GateCount() const { return static_cast<int>(gatePolys_.size()); }
  const std::vector<dtPolyRef>& GatePolygons(int gate) const;
  // The flags of the gate's polygons (WalkableFlag and BlockedFlag or BarredFlag); costs
  // one flag write per polygon.
  void SetGateFlags(int gate, unsigned short flags);

 private:
  std::unique_ptr<dtNavMesh, NavMeshDeleter> mesh_;
  std::unique_ptr<dtNavMeshQuery, NavMeshDeleter> query_;
  dtQueryFilter filter_, walkerFilter_;
  NavSettings settings_;
  std::vector<std::vector<dtPolyRef>> gatePolys_;
};

}  // namespace egress::nav::detail
