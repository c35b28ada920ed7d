/*
 * Holds the nav mesh that serves the active scene, the crowd of agents walking on it and the
 * numbering of its gates. Scene events and a PostUpdate hook, both set up in the constructor,
 * drive it. Build and BuildFrom meet in BuildMesh, which hands its result to Install, the one
 * place where mesh and crowd are exchanged, and then ties the gate components to their numbers.
 * Path and point queries go straight to the mesh and have a defined answer when there is none.
 * Agents register themselves and stay registered across meshes.
 */
#include "platform/nav/NavigationWorld.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "platform/engine/App.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/nav/NavMeshGate.h"
#include "platform/nav/detail/AgentCrowd.h"
#include "platform/nav/detail/NavMeshBuild.h"
#include "platform/nav/detail/NavMeshData.h"
#include "platform/nav/detail/SceneNavSettings.h"
#include "platform/physics/BoxCollider.h"

namespace egress::nav {

namespace {

// An inactive object ends the walk for its whole subtree, whereas an active one that is not static
// is only left out itself: its children are still visited. Disabled components and trigger boxes
// add nothing.
void GatherFrom(GameObject& object, NavGeometryBuilder& builder) {
  if (!object.activeInHierarchy()) return;
  if (object.isStatic() && !object.IsDestroyed()) {
    for (const auto& component : object.Components()) {
      if (!component->enabled()) continue;
      if (auto* source = dynamic_cast<const NavGeometry*>(component.get()))
        source->AppendNavGeometry(builder);
      auto* box = dynamic_cast<const physics::BoxCollider*>(component.get());
      if (box && !box->isTrigger()) builder.AddBox(object.transform(), box->center(), box->size());
    }
  }
  for (GameObject* child : object.children())
    GatherFrom(*child, builder);
}

}  // namespace

NavigationWorld::NavigationWorld(App& app) : app_(app) {
  sceneLoadedToken_ = app_.scenes().sceneLoaded.Subscribe(
      [this](Scene scene, LoadSceneMode) { OnSceneLoaded(scene); });
  // The old scene's mesh goes before the new scene's agents are enabled, or they would be
  // put down on it (and their objects moved) before their own mesh is built.
  sceneChangedToken_ = app_.scenes().activeSceneChanged.Subscribe([this](Scene, Scene) {
    if (mesh_) Install(nullptr);
  });
  hook_ = app_.AddHook(FramePhase::PostUpdate,
                       [this] { UpdateAgents(static_cast<float>(app_.Time().deltaTime)); });
  // Made while a scene is already there (the first agent of a scene being enabled): that
  // scene's mesh is built now, and its load notice finds it done.
  OnSceneLoaded(app_.scenes().GetActiveScene());
}

// The world does not own its agents and gates, so those still tied to it lose their pointer and
// their number here; otherwise they would go on using a world that is gone.
NavigationWorld::~NavigationWorld() {
  app_.scenes().sceneLoaded.Unsubscribe(sceneLoadedToken_);
  app_.scenes().activeSceneChanged.Unsubscribe(sceneChangedToken_);
  app_.RemoveHook(hook_);
  for (NavMeshAgent* agent : agents_) {
    agent->crowdIndex_ = -1;
    agent->world_ = nullptr;
  }
  ForgetGates();
}

void NavigationWorld::SetGatherer(Gatherer gatherer) {
  gatherer_ = std::move(gatherer);
}

void NavigationWorld::GatherStaticGeometry(App& app, NavGeometryBuilder& builder) {
  // Static objects of the persistent scene count as ground too, beside those of the active scene.
  for (int handle : {app.scenes().GetActiveScene().handle, app.scenes().PersistentSceneHandle()})
    for (GameObject* root : app.RootObjects(handle))
      GatherFrom(*root, builder);
}

void NavigationWorld::OnSceneLoaded(const Scene& scene) {
  if (!scene.IsValid() || scene.handle == sceneHandle_) return;
  Build();
}

NavSettings NavigationWorld::GatherScene(NavGeometryBuilder& geometry,
                                         std::vector<Ref<NavMeshGate>>* gates) const {
  (gatherer_ ? gatherer_ : GatherStaticGeometry)(app_, geometry);
  // Without ground there is nothing for a gate to lie on, so gates are looked up only when some
  // geometry was gathered. The box and the component are added in the same turn, which gives both
  // the same number.
  if (!geometry.empty())
    for (NavMeshGate* gate : app_.FindObjectsOfType<NavMeshGate>()) {
      geometry.AddGate(gate->transform(), gate->center, gate->size);
      if (gates) gates->emplace_back(gate);
    }
  return detail::SceneNavSettings(app_, app_.scenes().GetActiveScene());
}

bool NavigationWorld::Build() {
  NavGeometryBuilder geometry;
  // Must come before GatherScene, which appends to gates_: old entries left there would shift the
  // new numbers.
  ForgetGates();
  NavSettings settings = GatherScene(geometry, &gates_);
  if (geometry.empty()) {
    // A menu or an empty scene: nothing to walk on.
    settings_ = settings;
    // Having nothing to walk on counts as success, so an error left by an earlier build is cleared
    // and the call returns true although HasMesh is then false.
    lastError_.clear();
    Install(nullptr);
    return true;
  }
  bool built = BuildMesh(geometry, settings);
  if (!built)
    app_.log().Error("Scene '" + app_.scenes().GetActiveScene().name +
                     "': the nav mesh could not be built: " + lastError_);
  return built;
}

bool NavigationWorld::Bake(const std::filesystem::path& folder, std::filesystem::path& file) {
  NavGeometryBuilder geometry;
  // No gate list is passed, so baking leaves the gates of the mesh in use bound as they are. Only
  // lastError_ changes in the world itself.
  NavSettings settings = GatherScene(geometry, nullptr);
  detail::NavBuildStats stats;
  bool baked = detail::BakeNavMesh(geometry, settings, folder, lastError_, &stats);
  file = stats.file;
  return baked;
}

bool NavigationWorld::BuildFrom(const NavGeometryBuilder& geometry, const NavSettings& settings) {
  // With gates_ left empty, BuildMesh binds no component of the scene to the numbers of the given
  // geometry, and Gate returns null for them.
  ForgetGates();
  return BuildMesh(geometry, settings);
}

bool NavigationWorld::BuildMesh(const NavGeometryBuilder& geometry, const NavSettings& settings) {
  settings_ = settings;
  detail::NavBuildStats stats;
  auto mesh = detail::BuildNavMesh(geometry, settings, lastError_, &stats);
  // Logged before the result is looked at, so an unusable baked file is reported even when the
  // build after it fails.
  LogSource(stats);
  // A failed build installs null: the previous mesh is not kept.
  Install(std::move(mesh));
  if (!mesh_) return false;
  gateBoxes_ = geometry.gates();
  for (size_t i = 0; i < gates_.size(); ++i) {
    NavMeshGate* gate = gates_[i].Get();
    // A component that has gone keeps its place in the list, so the numbers of the gates after it
    // still match their boxes.
    if (!gate) continue;
    gate->world_ = this;
    gate->index_ = static_cast<int>(i);
    // Writes the state the component already has into the new mesh, so a gate that was blocked
    // before a rebuild is blocked after it.
    SetGateState(gate->index_, gate->state_);
  }
  return true;
}

void NavigationWorld::LogSource(const detail::NavBuildStats& stats) const {
  using Source = detail::NavBuildStats::Source;
  const std::string scene = "Scene '" + app_.scenes().GetActiveScene().name + "': ";
  if (!stats.bakedProblem.empty())
    app_.log().Warning(scene + "the baked nav mesh " + stats.file.string() + " cannot be used (" +
                       stats.bakedProblem + "); building the mesh");
  // The baked problem is excluded below because the warning above has already said that the mesh
  // is being built. A mesh from another source, or one built with no file name, is not logged.
  if (stats.source == Source::Loaded)
    app_.log().Info(scene + "nav mesh loaded from " + stats.file.string());
  else if (stats.source == Source::Built && !stats.file.empty() && stats.bakedProblem.empty())
    app_.log().Info(scene + "no baked nav mesh for this geometry (" + stats.file.string() +
                    "); building the mesh");
}

void NavigationWorld::ForgetGates() {
  for (const Ref<NavMeshGate>& gate : gates_)
    if (gate) {
      gate->world_ = nullptr;
      gate->index_ = -1;
    }
  gates_.clear();
  gateBoxes_.clear();
}

int NavigationWorld::GateCount() const {
  return static_cast<int>(gateBoxes_.size());
}

void NavigationWorld::SetGateState(int gate, NavGateState state) {
  using Data = detail::NavMeshData;
  if (!mesh_) return;
  // The flags are put together afresh from the walkable one, so a gate going from Blocked to
  // Barred does not keep the old flag. The two are separate because the crowd's filter excludes
  // only blocked polygons: its agents walk through barred gates.
  unsigned short flags = Data::WalkableFlag;
  if (state == NavGateState::Blocked) flags |= Data::BlockedFlag;
  if (state == NavGateState::Barred) flags |= Data::BarredFlag;
  mesh_->SetGateFlags(gate, flags);
}

NavMeshGate* NavigationWorld::Gate(int gate) const {
  return gate >= 0 && gate < static_cast<int>(gates_.size())
             ? gates_[static_cast<size_t>(gate)].Get()
             : nullptr;
}

int NavigationWorld::GatePolygonCount(int gate) const {
  return mesh_ ? static_cast<int>(mesh_->GatePolygons(gate).size()) : 0;
}

// Clips the line against each box in the box's own frame, where the sides lie along the axes, and
// keeps the box entered earliest. Only x and z are compared, so height plays no part. A line from
// x = -5 to x = 5 against a half width of 1 is inside from 0.4 to 0.6 of the way.
int NavigationWorld::GateAlong(Vector3 from, Vector3 to) const {
  int best = -1;
  // Entries lie between 0 and 1, so the first box hit always beats this.
  float bestT = 2;
  for (size_t i = 0; i < gateBoxes_.size(); ++i) {
    const NavBox& box = gateBoxes_[i];
    Quaternion inverse = box.rotation.Inverse();
    Vector3 a = inverse * (from - box.center), b = inverse * (to - box.center);
    Vector3 h = box.size * 0.5f;
    // The line's part inside the box's ground outline, as fractions of the way.
    float enter = 0, leave = 1;
    bool misses = false;
    for (auto [p, q, half] : {std::tuple{a.x, b.x, h.x}, std::tuple{a.z, b.z, h.z}}) {
      float d = q - p;
      // A line parallel to these two sides cannot be divided by d: it is either between them all
      // the way or misses the box.
      if (std::abs(d) < 1e-6f) {
        misses = misses || std::abs(p) > half;
        continue;
      }
      float t0 = (-half - p) / d, t1 = (half - p) / d;
      if (t0 > t1) std::swap(t0, t1);
      enter = std::max(enter, t0);
      leave = std::min(leave, t1);
    }
    // An empty overlap also rules out boxes behind the start or past the end, as enter begins at 0
    // and leave at 1. A start inside a box enters at 0, and of two equal entries the lower number
    // wins.
    if (misses || enter > leave || enter >= bestT) continue;
    bestT = enter;
    best = static_cast<int>(i);
  }
  return best;
}

void NavigationWorld::Clear() {
  Install(nullptr);
}

void NavigationWorld::Install(std::unique_ptr<detail::NavMeshData> mesh) {
  sceneHandle_ = app_.scenes().GetActiveScene().handle;
  // The old indices must go before Place runs, which would otherwise take them for slots of the
  // new crowd and remove whoever is there. The crowd refers to the mesh, so it is destroyed before
  // the mesh and made again after it.
  for (NavMeshAgent* agent : agents_)
    agent->crowdIndex_ = -1;
  crowd_.reset();
  mesh_ = std::move(mesh);
  if (mesh_) {
    crowd_ = std::make_unique<detail::AgentCrowd>(*mesh_);
    // An agent that drives its object starts from where the object is; one that does not starts
    // from its own last position. An agent too far from the mesh stays registered with index -1
    // and gets another try at the next Install.
    for (NavMeshAgent* agent : agents_)
      crowd_->Place(*agent,
                    agent->updatePosition ? agent->transform().position() : agent->position_);
  }
  meshChanged.Raise();
}

bool NavigationWorld::HasMesh() const {
  return mesh_ != nullptr;
}

int NavigationWorld::PolygonCount() const {
  return mesh_ ? mesh_->PolygonCount() : 0;
}

bool NavigationWorld::SamplePosition(Vector3 point, float maxDistance, NavMeshHit& hit) const {
  hit = {};
  return mesh_ && mesh_->SamplePosition(point, maxDistance, hit);
}

bool NavigationWorld::CalculatePath(Vector3 from, Vector3 to, NavMeshPath& path,
                                    PathFor who) const {
  path.ClearCorners();
  // A partial path counts as found; the caller tells it apart by the path's status.
  return mesh_ &&
         mesh_->FindPath(from, to, path, who == PathFor::Walkers) != NavMeshPathStatus::PathInvalid;
}

bool NavigationWorld::Raycast(Vector3 from, Vector3 to, NavMeshHit& hit) const {
  hit = {};
  // With no mesh the start itself is off the mesh, so the ray is stopped there.
  if (!mesh_) {
    hit.hit = true;
    hit.position = from;
    return true;
  }
  return mesh_->Raycast(from, to, hit);
}

void NavigationWorld::UpdateAgents(float dt) {
  // A frame with no time passing, as in a pause, leaves the agents untouched.
  if (crowd_ && dt > 0) crowd_->Update(dt);
}

void NavigationWorld::Register(NavMeshAgent& agent) {
  if (std::find(agents_.begin(), agents_.end(), &agent) != agents_.end()) return;
  agents_.push_back(&agent);
  // Set even when there is no crowd yet, so that a later Install has a position to place the agent
  // from.
  agent.position_ = agent.transform().position();
  if (crowd_) crowd_->Place(agent, agent.position_);
}

void NavigationWorld::Unregister(NavMeshAgent& agent) {
  std::erase(agents_, &agent);
  if (crowd_) crowd_->Remove(agent);
  agent.crowdIndex_ = -1;
  // The destination goes as well, so an agent registered again stands still until it is given a
  // new one.
  agent.hasDestination_ = agent.requestQueued_ = agent.awaitingPath_ = agent.pathFailed_ = false;
}

}  // namespace egress::nav
