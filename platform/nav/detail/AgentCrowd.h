#pragma once

// Inside the navigation module only: the agents of one nav mesh, steered by Detour's
// crowd.

#include <recastnavigation/DetourCrowd.h>

#include <memory>
#include <vector>

#include "platform/math/Vector3.h"

namespace egress::nav {
class NavMeshAgent;
}

namespace egress::nav::detail {

class NavMeshData;

struct CrowdDeleter {
  void operator()(dtCrowd* crowd) const { dtFreeCrowd(crowd); }
};

class AgentCrowd {
 public:
  explicit AgentCrowd(const NavMeshData& mesh);

  // Puts the agent on the mesh at the point nearest to position (taking it off first if it
  // was on); false and off the mesh when there is none within reach. A destination it had
  // is asked for again from the new place.
  bool Place(NavMeshAgent& agent, Vector3 position);
  void Remove(NavMeshAgent& agent);
  // Hands the agent's queued destination to the crowd (or marks it failed).
  void Submit(NavMeshAgent& agent);
  void StopMoving(NavMeshAgent& agent);
  // Moves the end of a valid path to the agent's new destination along the mesh surface at
  // once, keeping the corridor (a chaser's target that moved a little); false when the new
  // point is not reached that way and the path has to be planned again.
  bool AdjustTarget(NavMeshAgent& agent);

  // Steers and moves every agent by dt seconds, then writes positions and turns objects.
  void Update(float dt);
  float RemainingDistance(const NavMeshAgent& agent) const;
  bool Partial(const NavMeshAgent& agent) const;
  unsigned char TargetState(const NavMeshAgent& agent) const;

  dtCrowd& crowd() const { return *crowd_; }
  int Count() const { return count_; }

 private:
  void Create(int capacity);
  bool Grow();
  dtCrowdAgentParams ParamsFor(const NavMeshAgent& agent) const;
  // Whether every agent near this one (as of the last update) is less important: it then
  // holds its course and leaves the avoiding to them.
  bool OnlyLesserNeighbours(const NavMeshAgent& agent) const;
  void Prepare(NavMeshAgent& agent);
  void ReadBack(NavMeshAgent& agent, float dt);

  // The corners of an agent's whole path with the length left from each, so that the
  // remaining distance of a long path costs a lookup per frame instead of a string-pull.
  struct PathCache {
    Vector3 target;
    std::vector<Vector3> corners;
    std::vector<float> tail;  // metres from corners[i] to the end
    size_t at = 0;            // where the agent's next corner was found last time
  };
  float LongRemainingDistance(const dtCrowdAgent& a, PathCache& cache) const;

  const NavMeshData& mesh_;
  mutable std::vector<PathCache> caches_;  // by crowd index
  std::unique_ptr<dtCrowd, CrowdDeleter> crowd_;
  std::vector<NavMeshAgent*> slots_;  // by crowd index
  int count_ = 0;
  long tick_ = 0;  // updates so far; keys the cached remaining distances
};

}  // namespace egress::nav::detail
