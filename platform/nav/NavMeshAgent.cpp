/*
 * Turns calls on an agent into flags of its own and requests to its world's crowd. Enabling
 * registers the agent with the world; until it also has a crowd slot, queries give their off-mesh
 * answers. SetDestination either shifts the end of the present path or raises flags for a new one,
 * and pathPending, hasPath and pathStatus read those flags before they ask the crowd. ResetPath
 * drops all of this.
 */
#include "platform/nav/NavMeshAgent.h"

#include "platform/engine/App.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/nav/NavigationWorld.h"
#include "platform/nav/detail/AgentCrowd.h"
#include "platform/nav/detail/NavMeshData.h"

namespace egress::nav {

EGRESS_REGISTER_COMPONENT(NavMeshAgent) {
  // The ranges repeat those noted beside the fields in the header; change both together.
  fields.Field("speed", &NavMeshAgent::speed, 0, 100)
      .Field("angularSpeed", &NavMeshAgent::angularSpeed, 0, 10000)
      .Field("acceleration", &NavMeshAgent::acceleration, 0, 1000)
      .Field("stoppingDistance", &NavMeshAgent::stoppingDistance, 0, 1000)
      .Field("autoBraking", &NavMeshAgent::autoBraking)
      .Field("avoidancePriority", &NavMeshAgent::avoidancePriority, 0, 99)
      .Field("radius", &NavMeshAgent::radius, 0.05, 10)
      .Field("height", &NavMeshAgent::height, 0.1, 20)
      .Field("updatePosition", &NavMeshAgent::updatePosition)
      .Field("updateRotation", &NavMeshAgent::updateRotation)
      .Field("isStopped", &NavMeshAgent::isStopped);
}

void NavMeshAgent::OnEnable() {
  world_ = &app().Service<NavigationWorld>();
  world_->Register(*this);
}

void NavMeshAgent::OnDisable() {
  if (world_) world_->Unregister(*this);
  // Without a world, isOnNavMesh is false, which keeps later queries from reaching for the crowd.
  world_ = nullptr;
}

bool NavMeshAgent::SetDestination(Vector3 target) {
  if (!isOnNavMesh()) return false;
  // A destination that moved a little (a chased player's) keeps the path: its end follows
  // at once and nothing is pending, as a chaser that asks every frame needs.
  // A partial path plans anew whatever is asked (a door on the way may have opened).
  const bool near = Vector3::Distance(target, destination_) <= AdjustReach;
  if (near && hasPath() && !requestQueued_ && pathStatus() == NavMeshPathStatus::PathComplete) {
    const Vector3 before = destination_;
    destination_ = target;
    // AdjustTarget is passed just the agent, so the new point is stored before the call. If it
    // refuses, a full request follows.
    if (world_->crowd()->AdjustTarget(*this)) return true;
    destination_ = before;
  }
  destination_ = target;
  hasDestination_ = true;
  // True means the request was taken, not that a path exists. An earlier failure is cleared so it
  // cannot hide the new path, and the tick of -1 discards the cached distance.
  requestQueued_ = true;
  awaitingPath_ = true;
  pathFailed_ = false;
  remainingTick_ = -1;
  return true;
}

Vector3 NavMeshAgent::destination() const {
  return hasDestination_ ? destination_ : position_;
}

bool NavMeshAgent::pathPending() const {
  return awaitingPath_;
}

bool NavMeshAgent::hasPath() const {
  if (!isOnNavMesh() || !hasDestination_ || awaitingPath_ || pathFailed_) return false;
  unsigned char state = world_->crowd()->TargetState(*this);
  return state != DT_CROWDAGENT_TARGET_NONE && state != DT_CROWDAGENT_TARGET_FAILED;
}

NavMeshPathStatus NavMeshAgent::pathStatus() const {
  if (!hasPath()) return NavMeshPathStatus::PathInvalid;
  return world_->crowd()->Partial(*this) ? NavMeshPathStatus::PathPartial
                                         : NavMeshPathStatus::PathComplete;
}

float NavMeshAgent::remainingDistance() const {
  return isOnNavMesh() ? world_->crowd()->RemainingDistance(*this) : 0;
}

Vector3 NavMeshAgent::desiredVelocity() const {
  // A stopped agent reports no desired velocity at once, while velocity() still shows it braking.
  return isOnNavMesh() && !isStopped ? desiredVelocity_ : Vector3::Zero();
}

Vector3 NavMeshAgent::velocity() const {
  return isOnNavMesh() ? velocity_ : Vector3::Zero();
}

Vector3 NavMeshAgent::nextPosition() const {
  return isOnNavMesh() ? position_ : transform().position();
}

bool NavMeshAgent::isOnNavMesh() const {
  return crowdIndex_ >= 0 && world_ && world_->crowd();
}

bool NavMeshAgent::Warp(Vector3 position) {
  // isOnNavMesh is not required: an enabled agent without a crowd slot can be put on the mesh this
  // way.
  if (!world_ || !world_->crowd() || !world_->meshData()) return false;
  dtPolyRef ref = 0;
  Vector3 onMesh;
  const detail::NavMeshData& mesh = *world_->meshData();
  if (!mesh.Nearest(position, mesh.PointExtents(), ref, onMesh)) return false;
  // Dropped only after a mesh point is found, so a warp out of reach keeps the path.
  ResetPath();
  bool followObject = updatePosition;
  updatePosition = true;  // a warp always takes the object along
  bool placed = world_->crowd()->Place(*this, onMesh);
  updatePosition = followObject;
  return placed;
}

bool NavMeshAgent::CalculatePath(Vector3 target, NavMeshPath& path) const {
  // Cleared first, so a failed call leaves no corners of an earlier path behind.
  path.ClearCorners();
  if (!isOnNavMesh()) return false;
  return world_->CalculatePath(position_, target, path);
}

void NavMeshAgent::ResetPath() {
  // The flags are cleared off the mesh too; destination() then returns the agent's position.
  hasDestination_ = requestQueued_ = awaitingPath_ = pathFailed_ = false;
  if (isOnNavMesh()) world_->crowd()->StopMoving(*this);
}

}  // namespace egress::nav
