#pragma once

#include "platform/engine/Component.h"
#include "platform/math/Vector3.h"
#include "platform/nav/NavPath.h"

namespace egress::nav {

namespace detail {
class AgentCrowd;
}
class NavigationWorld;

// A character that walks the nav mesh of its device's NavigationWorld. Enabled on an
// active object it is placed on the mesh at its object's position (within an agent's
// reach of it); disabled, it leaves the mesh and forgets its path. Each frame, after every
// Update, the agents steer along their paths and around each other; an agent with
// updatePosition moves its object, with updateRotation turns it to face its motion.
// Moving the object from outside (a teleport) puts the agent down again where it now is.
class NavMeshAgent : public Component {
 public:
  float speed = 3.5f;          // top speed, m/s [0, 100]
  float angularSpeed = 120;    // turning speed with updateRotation, degrees/s [0, 10000]
  float acceleration = 8;      // m/s² [0, 1000]
  float stoppingDistance = 0;  // arrived once the path's end is this near, metres [0, 1000]
  bool autoBraking = true;     // slow down in time to stop at the stopping distance
  // Who gives way: 0 is the most important agent, 99 the least; an agent steers aside more
  // for agents more important than itself. [0, 99]
  int avoidancePriority = 50;
  float radius = 0.4f;  // metres kept from other agents [0.05, 10]
  float height = 1.8f;  // metres [0.1, 20]
  bool updatePosition = true;
  bool updateRotation = true;
  bool isStopped = false;  // brakes to a halt and stays, keeping its path

  // Asks for a path to target (on the mesh within an agent's reach of it). The path is
  // computed in the next agent update (over several for a long one); pathPending is true
  // until then. A new target within AdjustReach of the destination of a complete path moves
  // that path's end at once instead (nothing pending) when the mesh leads there straight.
  // False when the agent is not on the mesh.
  static constexpr float AdjustReach = 2.0f;  // metres
  bool SetDestination(Vector3 target);
  // The point last asked for, or the agent's position when it has no destination.
  Vector3 destination() const;
  bool pathPending() const;
  bool hasPath() const;
  // Of the current path: complete, partial (the destination cannot be reached; the path
  // ends as close to it as it gets) or invalid (no path; also while there is none).
  NavMeshPathStatus pathStatus() const;
  // Metres left along the path; infinity while a path is pending, 0 without a path.
  float remainingDistance() const;
  // The velocity the agent steers for (after avoiding others), and the one it moves at.
  Vector3 desiredVelocity() const;
  Vector3 velocity() const;
  // Where the agent stands on the mesh (its object follows with updatePosition).
  Vector3 nextPosition() const;
  bool isOnNavMesh() const;

  // Moves the agent to the mesh point nearest to position at once, dropping its path; its
  // object goes with it. False (and nothing moves) when no mesh is within reach.
  bool Warp(Vector3 position);
  // A path from the agent to target, computed now; false for an invalid one.
  bool CalculatePath(Vector3 target, NavMeshPath& path) const;
  void ResetPath();

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class NavigationWorld;
  friend class detail::AgentCrowd;

  NavigationWorld* world_ = nullptr;
  int crowdIndex_ = -1;  // slot in the crowd; -1 while off the mesh
  bool hasDestination_ = false;
  bool requestQueued_ = false;  // asked for, not handed to the crowd yet
  bool awaitingPath_ = false;   // pathPending
  bool pathFailed_ = false;     // the destination is off the mesh
  Vector3 destination_;
  Vector3 position_;         // on the mesh
  Vector3 writtenPosition_;  // where this agent last put its object
  Vector3 velocity_, desiredVelocity_;
  mutable float remaining_ = 0;  // cached for one update
  mutable long remainingTick_ = -1;
};

}  // namespace egress::nav
