#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Event.h"
#include "platform/engine/Ref.h"
#include "platform/math/Vector3.h"
#include "platform/nav/NavGeometry.h"
#include "platform/nav/NavPath.h"
#include "platform/nav/NavSettings.h"

namespace egress {
class App;
struct Scene;
}  // namespace egress

namespace egress::nav {

class NavMeshAgent;
class NavMeshGate;
enum class NavGateState;
namespace detail {
class AgentCrowd;
class NavMeshData;
struct NavBuildStats;
}  // namespace detail

// The nav mesh of a device's active scene and the agents that walk it: a service,
// app.Service<NavigationWorld>(). When a scene has loaded, its walkable geometry is
// gathered (by default from every enabled solid box collider and NavGeometry component on
// an active object marked static) and built into a mesh for the agent size of the scene file's
// "settings": {"navigation": {...}} (see NavSettings). The mesh stays until the next scene
// load or the next build. Every frame, after the components' Update (the PostUpdate
// phase), the enabled agents steer and move.
class NavigationWorld {
 public:
  explicit NavigationWorld(App& app);
  ~NavigationWorld();
  NavigationWorld(const NavigationWorld&) = delete;
  NavigationWorld& operator=(const NavigationWorld&) = delete;

  // What a scene contributes to its nav mesh; the default is GatherStaticGeometry.
  using Gatherer = std::function<void(App&, NavGeometryBuilder&)>;
  void SetGatherer(Gatherer gatherer);
  static void GatherStaticGeometry(App& app, NavGeometryBuilder& builder);

  // Builds the active scene's mesh now, from its gathered geometry and its settings. The
  // tiles of an input seen before are not built again: those of an earlier build in this
  // process are shared, and a baked file made for exactly this input is loaded (a file
  // that is not usable is logged, and the mesh built).
  bool Build();
  // Writes the baked file of the active scene's mesh into folder (file: its name); false
  // with lastError() set. The build runs it over every level.
  bool Bake(const std::filesystem::path& folder, std::filesystem::path& file);
  // Builds a mesh from given geometry; it serves the active scene until the next load.
  // False (and no mesh) with lastError() set when the geometry is bad or too large.
  bool BuildFrom(const NavGeometryBuilder& geometry, const NavSettings& settings);
  void Clear();
  bool HasMesh() const;
  // The settings of the current mesh (the defaults before any build).
  const NavSettings& settings() const { return settings_; }
  const std::string& lastError() const { return lastError_; }
  int PolygonCount() const;
  // Raised after every build or clear; agents have been put back on the new mesh.
  Event<> meshChanged;

  // The mesh point nearest to point, no farther than maxDistance.
  bool SamplePosition(Vector3 point, float maxDistance, NavMeshHit& hit) const;
  // A path between two points (each on the mesh within an agent's reach); false when it
  // is invalid. Agents cross barred gates; walkers (players, who cannot open what bars
  // them) do not.
  enum class PathFor { Agents, Walkers };
  bool CalculatePath(Vector3 from, Vector3 to, NavMeshPath& path,
                     PathFor who = PathFor::Agents) const;
  // Walks a straight line over the mesh from `from` towards `to` (over the ground); true
  // when the edge of the mesh stops it first, with where in hit. A ray from a point off the
  // mesh is stopped where it starts.
  bool Raycast(Vector3 from, Vector3 to, NavMeshHit& hit) const;

  // Gates: the NavMeshGate components of the active scene, numbered in the order they were
  // found when the mesh was built (the geometry's own gates for BuildFrom). A state change
  // rewrites the flags of the gate's polygons only; agents whose way it shuts plan again.
  int GateCount() const;
  void SetGateState(int gate, NavGateState state);
  // The gate component of that number (null for BuildFrom's gates or a gone one).
  NavMeshGate* Gate(int gate) const;
  // Mesh polygons of a gate (0 when it holds none: a gate off the walkable ground).
  int GatePolygonCount(int gate) const;
  // The first gate whose box the straight line from `from` to `to` crosses (over the
  // ground, nearest to `from`), or -1: the door a walker meets on this leg of a path.
  int GateAlong(Vector3 from, Vector3 to) const;

  // One step of every agent; the frame loop calls it with the frame's deltaTime.
  void UpdateAgents(float dt);
  int AgentCount() const { return static_cast<int>(agents_.size()); }

  // For the module's own agents and benchmarks.
  void Register(NavMeshAgent& agent);
  void Unregister(NavMeshAgent& agent);
  detail::AgentCrowd* crowd() const { return crowd_.get(); }
  const detail::NavMeshData* meshData() const { return mesh_.get(); }
  App& app() const { return app_; }

 private:
  void OnSceneLoaded(const Scene& scene);
  void Install(std::unique_ptr<detail::NavMeshData> mesh);
  bool BuildMesh(const NavGeometryBuilder& geometry, const NavSettings& settings);
  // The active scene's geometry and gates (their components added to gates when given),
  // and its settings.
  NavSettings GatherScene(NavGeometryBuilder& geometry, std::vector<Ref<NavMeshGate>>* gates) const;
  void LogSource(const detail::NavBuildStats& stats) const;
  void ForgetGates();

  App& app_;
  Gatherer gatherer_;
  NavSettings settings_;
  std::string lastError_;
  std::unique_ptr<detail::NavMeshData> mesh_;
  std::unique_ptr<detail::AgentCrowd> crowd_;
  std::vector<NavMeshAgent*> agents_;    // enabled agents, on the mesh or not
  std::vector<NavBox> gateBoxes_;        // of the current mesh, by number
  std::vector<Ref<NavMeshGate>> gates_;  // the components of the scene's gates, by number
  int sceneHandle_ = 0;                  // the scene the mesh is for
  uint64_t sceneLoadedToken_ = 0, sceneChangedToken_ = 0;
  int hook_ = 0;
};

}  // namespace egress::nav
