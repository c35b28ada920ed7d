#include <optional>

#include "apps/egress-levelcheck/Checks.h"
#include "platform/engine/App.h"
#include "platform/nav/NavMeshGate.h"
#include "platform/nav/NavigationWorld.h"
#include "platform/physics/PhysicsWorld.h"

namespace egress::levelcheck {

namespace {

constexpr float SampleReach = 2.0f;   // how far from the ground below a place the mesh may be
constexpr float ArriveWithin = 0.3f;  // a complete path ends this near the place

// The nav mesh point for a place: on the floor below it (a mark on a wall, a trigger in the
// air), or none when the mesh is not near.
std::optional<Vector3> OnMesh(CheckState& state, Vector3 p) {
  auto ground = state.app.Service<physics::PhysicsWorld>().Raycast(
      p + Vector3::Up() * 0.05f, Vector3::Down(), 5.0f, LayerMask::All(),
      physics::QueryTriggers::Ignore);
  nav::NavMeshHit hit;
  if (!state.app.Service<nav::NavigationWorld>().SamplePosition(ground ? ground->point : p,
                                                                SampleReach, hit))
    return std::nullopt;
  return hit.position;
}

}  // namespace

void CheckPaths(CheckState& state) {
  nav::NavigationWorld& nav = state.app.Service<nav::NavigationWorld>();
  if (!nav.HasMesh()) {
    state.Problem(state.report.scene, "has no nav mesh: " + nav.lastError());
    return;
  }
  state.report.navPolygons = nav.PolygonCount();
  // Whether the rooms join up: a door locked now opens once its key has been taken.
  for (int gate = 0; gate < nav.GateCount(); ++gate)
    nav.SetGateState(gate, nav::NavGateState::Open);
  std::vector<std::optional<Vector3>> ends;
  for (const Place& target : state.targets) {
    ends.push_back(OnMesh(state, target.position));
    if (!ends.back()) state.Problem(target.name, "is not on the nav mesh");
  }
  for (const Place& start : state.starts) {
    std::optional<Vector3> from = OnMesh(state, start.position);
    if (!from) {
      state.Problem(start.name, "is not on the nav mesh");
      continue;
    }
    for (size_t i = 0; i < state.targets.size(); ++i) {
      if (!ends[i]) continue;
      nav::NavMeshPath path;
      nav.CalculatePath(*from, *ends[i], path);
      ++state.report.paths;
      bool arrives = path.status == nav::NavMeshPathStatus::PathComplete && !path.corners.empty() &&
                     Vector3::Distance(path.corners.back(), *ends[i]) <= ArriveWithin;
      if (!arrives) state.Problem(state.targets[i].name, "cannot be reached from " + start.name);
    }
  }
}

}  // namespace egress::levelcheck
