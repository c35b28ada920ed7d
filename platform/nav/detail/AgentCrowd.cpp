/*
 * Moves the agents by means of a Detour crowd and carries state between it and the NavMeshAgent
 * components. An agent's crowdIndex_ is its index in the crowd, in slots_ and in caches_ alike,
 * and is -1 while it is off the mesh. Each Update prepares the agents, steps the crowd once and
 * reads the results back. Destinations are queued as flags on the agent and submitted while
 * preparing, so the path's outcome shows only in a later read-back. Distances left to walk are
 * kept per tick, since both braking and callers ask for them.
 */
#include "platform/nav/detail/AgentCrowd.h"

#include <recastnavigation/DetourCommon.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "platform/engine/Transform.h"
#include "platform/math/Mathf.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/nav/detail/NavMeshData.h"

namespace egress::nav::detail {

namespace {

constexpr int InitialCapacity = 32;
// The crowd's neighbour grid and placement box are sized for agents up to this radius.
constexpr float MaxAgentRadius = 2.0f;
// An agent this near the end of its path counts as there even with no stopping distance:
// the crowd slows agents down gradually over their last steps.
constexpr float ArrivalTolerance = 0.05f;
// How near a moved path end must come to the new destination to keep the path (metres).
constexpr float AdjustTolerance = 0.1f;
// Below this speed (m/s) an agent keeps its heading.
constexpr float TurnMinSpeed = 0.1f;
// Avoidance priorities fall into this many bands, each with its own steering weights.
constexpr int PriorityBands = DT_CROWD_MAX_OBSTAVOIDANCE_PARAMS;

int BandOf(int priority) {
  // Clamping to 99 keeps the result below the number of bands. With Detour's 8 bands, priority 0
  // falls in band 0, 50 in band 4 and 99 in band 7.
  return std::clamp(priority, 0, 99) * PriorityBands / 100;
}

// Steering weights of one priority band: an important agent holds its course, an agent of
// low priority is content with any safe velocity and so gives way.
dtObstacleAvoidanceParams AvoidanceFor(int band) {
  dtObstacleAvoidanceParams p{};
  // Runs from 0 for the first band to 1 for the last. A low priority number is the important end:
  // it weighs its desired velocity at 4 against 1.5 at the other end, and the time to a collision
  // at 1 against 3.5.
  float t = static_cast<float>(band) / static_cast<float>(PriorityBands - 1);
  p.velBias = 0.4f;
  p.weightDesVel = mathf::Lerp(4.0f, 1.5f, t);
  p.weightCurVel = 0.75f;  // below weightDesVel, or a standing agent stays standing
  p.weightSide = 0.75f;
  p.weightToi = mathf::Lerp(1.0f, 3.5f, t);
  p.horizTime = mathf::Lerp(1.5f, 3.0f, t);
  p.gridSize = 33;
  p.adaptiveDivs = 7;
  p.adaptiveRings = 2;
  p.adaptiveDepth = 3;
  return p;
}

float PathLength(Vector3 from, const float* corners, int count) {
  float total = 0;
  Vector3 at = from;
  for (int i = 0; i < count; ++i) {
    Vector3 next = FromDetour(corners + i * 3);
    total += Vector3::Distance(at, next);
    at = next;
  }
  return total;
}

}  // namespace

AgentCrowd::AgentCrowd(const NavMeshData& mesh) : mesh_(mesh) {
  Create(InitialCapacity);
}

// Starts an empty crowd of a fixed size and drops the old one with its agents, so a caller that
// wants to keep them must collect them first. The filter and the avoidance weights belong to the
// crowd and have to be set again each time.
void AgentCrowd::Create(int capacity) {
  crowd_.reset(dtAllocCrowd());
  if (!crowd_ || !crowd_->init(capacity, MaxAgentRadius, &mesh_.mesh()))
    throw std::runtime_error("out of memory for " + std::to_string(capacity) + " nav agents");
  // The same cost for all areas makes the shortest way the cheapest.
  for (int area = 0; area < DT_MAX_AREAS; ++area)
    crowd_->getEditableFilter(0)->setAreaCost(area, NavMeshData::AreaCost);
  // Barred polygons are not excluded, so agents may plan and walk through them.
  crowd_->getEditableFilter(0)->setExcludeFlags(NavMeshData::BlockedFlag);
  for (int band = 0; band < PriorityBands; ++band) {
    dtObstacleAvoidanceParams p = AvoidanceFor(band);
    crowd_->setObstacleAvoidanceParams(band, &p);
  }
  slots_.assign(static_cast<size_t>(capacity), nullptr);
  caches_.assign(static_cast<size_t>(capacity), PathCache{});
  count_ = 0;
}

// A Detour crowd cannot be enlarged after init, so a new one of twice the size is made, 64 slots
// after the first 32, and the agents move over.
bool AgentCrowd::Grow() {
  std::vector<NavMeshAgent*> agents;
  for (NavMeshAgent* a : slots_)
    if (a) agents.push_back(a);
  Create(static_cast<int>(slots_.size()) * 2);
  for (NavMeshAgent* a : agents) {
    // Cleared first, or Place would remove that index from the new crowd, where it may already
    // belong to another agent. Place also queues the agent's destination again, as the new crowd
    // knows no targets.
    a->crowdIndex_ = -1;
    Place(*a, a->position_);
  }
  return true;
}

dtCrowdAgentParams AgentCrowd::ParamsFor(const NavMeshAgent& agent) const {
  dtCrowdAgentParams p{};
  // Larger agents steer as if their radius were MaxAgentRadius, the size the crowd was initialised
  // for.
  p.radius = std::clamp(agent.radius, 0.05f, MaxAgentRadius);
  p.height = std::max(agent.height, 0.1f);
  p.maxAcceleration = std::max(agent.acceleration, 0.0f);
  // A stopped agent keeps its path and target and merely has no speed, so it can go on without
  // planning again.
  p.maxSpeed = agent.isStopped ? 0 : std::max(agent.speed, 0.0f);
  // The ranges grow with the agent: a radius of 0.4 looks 4.8 m around for neighbours and 12 m
  // ahead for shortcuts.
  p.collisionQueryRange = p.radius * 12;
  p.pathOptimizationRange = p.radius * 30;
  p.separationWeight = 0;
  p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_OPTIMIZE_VIS |
                  DT_CROWD_OPTIMIZE_TOPO;
  p.obstacleAvoidanceType = static_cast<unsigned char>(BandOf(agent.avoidancePriority));
  p.queryFilterType = 0;
  p.userData = const_cast<NavMeshAgent*>(&agent);
  return p;
}

// Puts the agent on the nearest mesh point within reach, taking it out of its old slot first. On
// false it is in no slot and its index is -1, even if it was on the mesh before.
bool AgentCrowd::Place(NavMeshAgent& agent, Vector3 position) {
  if (agent.crowdIndex_ >= 0) Remove(agent);
  dtPolyRef ref = 0;
  Vector3 onMesh;
  if (!mesh_.Nearest(position, mesh_.PointExtents(), ref, onMesh)) return false;
  float p[3];
  ToDetour(onMesh, p);
  dtCrowdAgentParams params = ParamsFor(agent);
  int index = crowd_->addAgent(p, &params);
  if (index < 0) {
    // Growing helps only when the slots are used up. A refusal with slots to spare has another
    // cause and is passed on.
    if (count_ < static_cast<int>(slots_.size()) || !Grow()) return false;
    index = crowd_->addAgent(p, &params);
    if (index < 0) return false;
  }
  slots_[static_cast<size_t>(index)] = &agent;
  caches_[static_cast<size_t>(index)] = PathCache{};
  ++count_;
  agent.crowdIndex_ = index;
  agent.position_ = onMesh;
  agent.velocity_ = agent.desiredVelocity_ = Vector3::Zero();
  agent.remainingTick_ = -1;
  if (agent.updatePosition) agent.transform().set_position(onMesh);
  // Remembers the position set here, so that Prepare does not take this move for one made by
  // someone else.
  agent.writtenPosition_ = onMesh;
  // A new slot has no target, so an agent on its way asks for its path again.
  if (agent.hasDestination_) agent.requestQueued_ = true;
  return true;
}

// Leaves the destination and its flags alone, which lets Place resume the journey in another slot.
void AgentCrowd::Remove(NavMeshAgent& agent) {
  if (agent.crowdIndex_ < 0) return;
  crowd_->removeAgent(agent.crowdIndex_);
  slots_[static_cast<size_t>(agent.crowdIndex_)] = nullptr;
  --count_;
  agent.crowdIndex_ = -1;
  agent.velocity_ = agent.desiredVelocity_ = Vector3::Zero();
}

void AgentCrowd::Submit(NavMeshAgent& agent) {
  agent.requestQueued_ = false;
  agent.remainingTick_ = -1;
  dtPolyRef ref = 0;
  Vector3 onMesh;
  float p[3];
  bool found = mesh_.Nearest(agent.destination_, mesh_.PointExtents(), ref, onMesh);
  ToDetour(onMesh, p);
  // When no mesh point was found the request is skipped by the short circuit, and p is not used.
  if (!found || !crowd_->requestMoveTarget(agent.crowdIndex_, ref, p)) {
    agent.pathFailed_ = true;
    agent.awaitingPath_ = false;
    // Drops the former target too, or the agent would keep walking to its previous destination. On
    // success awaitingPath_ is left for ReadBack to clear.
    crowd_->resetMoveTarget(agent.crowdIndex_);
    return;
  }
  agent.pathFailed_ = false;
}

// Drags the end of the present path to the new destination without a new search, which suits a
// target that moves a little at a time. False means that the path could not be kept and a request
// is needed.
bool AgentCrowd::AdjustTarget(NavMeshAgent& agent) {
  if (agent.crowdIndex_ < 0) return false;
  dtCrowdAgent* a = crowd_->getEditableAgent(agent.crowdIndex_);
  if (a->targetState != DT_CROWDAGENT_TARGET_VALID || a->corridor.getPathCount() == 0) return false;
  float p[3];
  ToDetour(agent.destination_, p);
  const dtQueryFilter* filter = crowd_->getFilter(a->params.queryFilterType);
  // The corridor asks for a mutable query but only walks the surface (a const search).
  auto* query = const_cast<dtNavMeshQuery*>(&mesh_.query());
  if (!a->corridor.moveTargetPosition(p, query, filter)) return false;
  // Reached within a hand's breadth in the plane (the mesh lies a little off the floor).
  const float* reached = a->corridor.getTarget();
  // By now the corridor's end has moved, even if it stopped short, for instance at the edge of the
  // mesh.
  if (std::hypot(reached[0] - p[0], reached[2] - p[2]) > AdjustTolerance) return false;
  // The crowd plans again when the corridor's last polygon is not its target polygon, so both
  // target fields must follow the corridor's end.
  dtVcopy(a->targetPos, reached);
  a->targetRef = a->corridor.getLastPoly();
  agent.remainingTick_ = -1;
  return true;
}

void AgentCrowd::StopMoving(NavMeshAgent& agent) {
  if (agent.crowdIndex_ >= 0) crowd_->resetMoveTarget(agent.crowdIndex_);
  agent.remainingTick_ = -1;
}

unsigned char AgentCrowd::TargetState(const NavMeshAgent& agent) const {
  // An agent off the mesh has no target, so callers need not check the index first.
  if (agent.crowdIndex_ < 0) return DT_CROWDAGENT_TARGET_NONE;
  return crowd_->getAgent(agent.crowdIndex_)->targetState;
}

bool AgentCrowd::Partial(const NavMeshAgent& agent) const {
  if (agent.crowdIndex_ < 0) return false;
  const dtCrowdAgent* a = crowd_->getAgent(agent.crowdIndex_);
  return a->targetState == DT_CROWDAGENT_TARGET_VALID && a->partial;
}

float AgentCrowd::RemainingDistance(const NavMeshAgent& agent) const {
  if (agent.crowdIndex_ < 0 || !agent.hasDestination_ || agent.pathFailed_) return 0;
  // Infinity while the path is unknown keeps a waiting agent from looking as if it had arrived.
  if (agent.requestQueued_ || agent.awaitingPath_) return std::numeric_limits<float>::infinity();
  // Nothing moves between two steps of the crowd, so the first answer of a tick holds for the rest
  // of it. Setting remainingTick_ to -1 forces a new one.
  if (agent.remainingTick_ == tick_) return agent.remaining_;
  const dtCrowdAgent* a = crowd_->getAgent(agent.crowdIndex_);
  Vector3 at = FromDetour(a->npos);
  float remaining = 0;
  if (a->targetState == DT_CROWDAGENT_TARGET_NONE ||
      a->targetState == DT_CROWDAGENT_TARGET_FAILED) {
    remaining = 0;
  } else if (a->ncorners == 0) {
    // With no corner ahead, the straight line to the corridor's end is used.
    remaining = Vector3::Distance(at, FromDetour(a->corridor.getTarget()));
  } else if (a->cornerFlags[a->ncorners - 1] & DT_STRAIGHTPATH_END) {
    // The last corner known is the end of the path, so the corners add up to the whole way.
    remaining = PathLength(at, a->cornerVerts, a->ncorners);
  } else {
    remaining = LongRemainingDistance(*a, caches_[static_cast<size_t>(agent.crowdIndex_)]);
  }
  agent.remaining_ = remaining;
  agent.remainingTick_ = tick_;
  return remaining;
}

// True when the agent has neighbours and all of them have a higher priority number. An agent of 20
// beside 50 and 70 qualifies, but not beside another 20, since two equals must both avoid. The
// neighbours are those found in the crowd's last step, so a slot may have been emptied since; that
// counts as false.
bool AgentCrowd::OnlyLesserNeighbours(const NavMeshAgent& agent) const {
  const dtCrowdAgent* a = crowd_->getAgent(agent.crowdIndex_);
  if (a->nneis == 0) return false;
  for (int i = 0; i < a->nneis; ++i) {
    const NavMeshAgent* other = slots_[static_cast<size_t>(a->neis[i].idx)];
    if (!other || other->avoidancePriority <= agent.avoidancePriority) return false;
  }
  return true;
}

// Needs at least one corner in a, which the caller has checked. The crowd keeps only the next few
// corners, so the full path is worked out once and reused until the target or the path ahead
// changes.
float AgentCrowd::LongRemainingDistance(const dtCrowdAgent& a, PathCache& cache) const {
  // The end lies beyond the corners the crowd keeps. While the path ahead is the one
  // cached, the agent's next corner is one of its corners.
  Vector3 at = FromDetour(a.npos), next = FromDetour(a.cornerVerts);
  Vector3 target = FromDetour(a.corridor.getTarget());
  if (cache.target == target) {
    // The search starts at the last match because corners already passed do not come back on the
    // same path. Corners count as equal within a millimetre.
    for (size_t i = cache.at; i < cache.corners.size(); ++i) {
      if ((cache.corners[i] - next).SqrMagnitude() < 1e-6f) {
        cache.at = i;
        return Vector3::Distance(at, next) + cache.tail[i];
      }
    }
  }
  // A new or changed path: string-pull the whole corridor once.
  constexpr int MaxCorners = 512;
  static thread_local float corners[MaxCorners * 3];
  int count = 0;
  mesh_.query().findStraightPath(a.npos, a.corridor.getTarget(), a.corridor.getPath(),
                                 a.corridor.getPathCount(), corners, nullptr, nullptr, &count,
                                 MaxCorners);
  cache.target = target;
  cache.at = 0;
  cache.corners.resize(static_cast<size_t>(count));
  cache.tail.resize(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i)
    cache.corners[static_cast<size_t>(i)] = FromDetour(corners + i * 3);
  // Each tail is the way from that corner to the end, summed from the back. Legs of 3 m and 4 m
  // give tails of 7, 4 and 0. The first corner is the agent's own position, so the final sum is
  // the whole distance.
  float tail = 0;
  for (int i = count - 1; i >= 0; --i) {
    size_t k = static_cast<size_t>(i);
    cache.tail[k] = tail;
    if (i > 0) tail += Vector3::Distance(cache.corners[k - 1], cache.corners[k]);
  }
  return count > 0 ? tail : Vector3::Distance(at, target);
}

void AgentCrowd::Prepare(NavMeshAgent& agent) {
  // An object moved by someone else puts its agent down where it now is.
  if (agent.updatePosition &&
      (agent.transform().position() - agent.writtenPosition_).SqrMagnitude() > 1e-6f) {
    // Place frees the agent's slot before it asks for one, so the crowd does not grow in the
    // middle of Update's loop. The slot may be a different one afterwards, and so the index is
    // read again below.
    if (!Place(agent, agent.transform().position())) return;
  }
  dtCrowdAgentParams params = ParamsFor(agent);
  // An agent whose neighbours all rank lower stops avoiding them and leaves the giving way to
  // them.
  if (OnlyLesserNeighbours(agent)) params.updateFlags &= ~DT_CROWD_OBSTACLE_AVOIDANCE;
  if (TargetState(agent) == DT_CROWDAGENT_TARGET_VALID && !agent.awaitingPath_) {
    float remaining = RemainingDistance(agent);
    float stop = std::max(agent.stoppingDistance, ArrivalTolerance);
    if (remaining <= stop) {
      // The target is kept, so the agent sets off again by itself if its destination is moved.
      params.maxSpeed = 0;
    } else if (agent.autoBraking) {
      // Slow enough to come to rest at the stopping distance.
      float room = std::max(remaining - agent.stoppingDistance, 0.0f);
      // From v * v = 2 * a * d: with an acceleration of 8 and 1 m of room the limit is 4 m/s, and
      // with 0.25 m it is 2 m/s.
      params.maxSpeed = std::min(params.maxSpeed, std::sqrt(2 * params.maxAcceleration * room));
    }
  }
  crowd_->updateAgentParameters(agent.crowdIndex_, &params);
  // Comes last so that a request queued by Place above goes out in this same step.
  if (agent.requestQueued_) Submit(agent);
}

void AgentCrowd::ReadBack(NavMeshAgent& agent, float dt) {
  const dtCrowdAgent* a = crowd_->getAgent(agent.crowdIndex_);
  agent.position_ = FromDetour(a->npos);
  agent.velocity_ = FromDetour(a->vel);
  agent.desiredVelocity_ = FromDetour(a->nvel);
  unsigned char state = a->targetState;
  // The other target states mean that the search is still running, so the agent goes on waiting.
  // Ending up with no target counts as a failure.
  if (agent.awaitingPath_ && !agent.requestQueued_ &&
      (state == DT_CROWDAGENT_TARGET_VALID || state == DT_CROWDAGENT_TARGET_FAILED ||
       state == DT_CROWDAGENT_TARGET_NONE)) {
    agent.awaitingPath_ = false;
    agent.pathFailed_ = state != DT_CROWDAGENT_TARGET_VALID;
  }
  Transform& t = agent.transform();
  if (agent.updatePosition) {
    t.set_position(agent.position_);
    // Read back from the transform rather than copied, so that a difference the transform makes is
    // not taken for an outside move in the next Prepare.
    agent.writtenPosition_ = t.position();
  }
  // Without the vertical part an agent on a slope turns but does not tilt.
  Vector3 flat{agent.velocity_.x, 0, agent.velocity_.z};
  if (agent.updateRotation && flat.SqrMagnitude() > TurnMinSpeed * TurnMinSpeed) {
    Quaternion facing = Quaternion::LookRotation(flat);
    float angle = Quaternion::Angle(t.rotation(), facing);
    float step = std::max(agent.angularSpeed, 0.0f) * dt;
    // With an angularSpeed of 120 and a dt of 0.05 the step is 6, so a turn of 90 covers a
    // fifteenth of the way. The division is reached only when angle exceeds step, hence never with
    // an angle of 0.
    t.set_rotation(angle <= step ? facing : Quaternion::Slerp(t.rotation(), facing, step / angle));
  }
}

void AgentCrowd::Update(float dt) {
  // Preparing is a pass of its own because the crowd moves its agents together and needs their
  // parameters and requests beforehand.
  for (size_t i = 0; i < slots_.size(); ++i)
    if (slots_[i]) Prepare(*slots_[i]);
  crowd_->update(dt, nullptr);
  // Advanced after the step and before reading back, which makes the distances measured from the
  // old positions out of date.
  ++tick_;
  for (NavMeshAgent* agent : slots_)
    if (agent) ReadBack(*agent, dt);
}

}  // namespace egress::nav::detail
