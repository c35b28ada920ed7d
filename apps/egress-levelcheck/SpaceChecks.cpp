/*
 * Tests the space a loaded level gives its players by asking the physics world. Spawn, waiting and
 * respawn areas must hold a standing player over a floor, door openings must be wide and high
 * enough, and hidden exits must be shut by their wall and clear without it. CheckAreas, CheckDoors
 * and CheckExits share one CheckState: they look objects up through it and add a line with Problem
 * for what fails, then go on. CheckExits also sets report.exits and appends the points where the
 * level is left to targets. The queries ignore triggers, so trigger volumes do not count as
 * obstacles.
 */
#include <map>

#include "apps/egress-levelcheck/BoxOverlap.h"
#include "apps/egress-levelcheck/Checks.h"
#include "platform/engine/App.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "world/ReferenceHolder.h"

namespace egress::levelcheck {

namespace {

// An opening players and agents pass through: 1.2 m wide and 2.2 m high at least.
constexpr float OpeningHalfWidth = 0.6f;
constexpr float OpeningHeight = 2.2f;
constexpr float FloorProbe = 1.0f;  // how far below an area its floor may be

physics::PhysicsWorld& World(CheckState& state) {
  return state.app.Service<physics::PhysicsWorld>();
}

OrientedBox BoxOf(const physics::Collider& collider) {
  if (auto* box = dynamic_cast<const physics::BoxCollider*>(&collider)) {
    physics::PlacedShape placed = box->Placed();
    return OrientedBox::Make(placed.Center(), placed.rotation, placed.shape.halfExtents);
  }
  // The box encloses the whole shape, so a sphere may be reported when only an empty corner of its
  // bounds reaches the area.
  return OrientedBox::FromBounds(collider.bounds());  // rounder shapes: their bounds
}

// A drawn spawn point is where a player's feet land: the player then fills the area grown
// by its radius sideways and by its height upwards. Nothing solid may be in that space,
// and every corner of the area must stand over a floor.
void CheckArea(CheckState& state, const physics::BoxCollider& area) {
  std::string where = area.gameObject().Path();
  physics::PlacedShape placed = area.Placed();
  Vector3 up = placed.rotation * Vector3::Up();
  Vector3 half = placed.shape.halfExtents;
  // Raising the centre and growing half.y by the same half height keeps the bottom where it was
  // and lifts the top by AgentHeight. With half.y 0.1 and a height of 1.8, the box runs from 0.1
  // below the area's centre to 1.9 above it.
  OrientedBox standing =
      OrientedBox::Make(placed.Center() + up * (AgentHeight / 2), placed.rotation,
                        {half.x + AgentRadius, half.y + AgentHeight / 2, half.z + AgentRadius});
  physics::PhysicsWorld& world = World(state);
  // The sphere through the box's corners only gathers candidates; BoxesOverlap then decides,
  // because the sphere also reaches things well outside the box.
  for (physics::Collider* other :
       world.OverlapSphere(standing.center, standing.half.Magnitude(), LayerMask::All(),
                           physics::QueryTriggers::Ignore)) {
    if (other->isTrigger() || !BoxesOverlap(standing, BoxOf(*other))) continue;
    state.Problem(where, "a player standing in it would be inside " + other->gameObject().Path());
  }
  OrientedBox box = OrientedBox::Make(placed.Center(), placed.rotation, half);
  // Nine points are probed: corners, edge middles and centre. Each ray starts 1 cm above the
  // area's bottom, so a floor level with that bottom still lies ahead of it, and ends 0.99 m
  // below. The first miss ends the check, which gives one line per area.
  for (float sx : {-1.f, 0.f, 1.f})
    for (float sz : {-1.f, 0.f, 1.f}) {
      Vector3 p = box.center + box.axes[0] * (sx * half.x) + box.axes[2] * (sz * half.z) -
                  up * (half.y - 0.01f);
      if (!world.Raycast(p, -up, FloorProbe, LayerMask::All(), physics::QueryTriggers::Ignore)) {
        state.Problem(where, "has no floor under it");
        return;
      }
    }
}

// Something solid in an opening, other than what `ignore` holds; null when it is clear.
physics::Collider* InOpening(CheckState& state, Vector3 base, const GameObject* ignore) {
  // The capsule's end spheres have a radius of 0.6, so centres at 0.65 and 1.6 above the base make
  // it span 0.05 to 2.2. The 5 cm gap keeps the floor itself from counting as an obstacle.
  Vector3 low = base + Vector3::Up() * (0.05f + OpeningHalfWidth);
  Vector3 high = base + Vector3::Up() * (OpeningHeight - OpeningHalfWidth);
  auto hits = World(state).OverlapCapsule(low, high, OpeningHalfWidth, LayerMask::All(),
                                          physics::QueryTriggers::Ignore, ignore);
  return hits.empty() ? nullptr : hits.front();
}

bool StartsWith(const std::string& s, const std::string& prefix) {
  return s.rfind(prefix, 0) == 0;
}

// The hidden exit: its wall shuts the opening between the trigger and the level, and with
// the wall gone the way through is clear.
void CheckExitWall(CheckState& state, GameObject& root, GameObject& wall, Vector3 entry) {
  std::string where = root.Path();
  Vector3 opening = root.transform().position();
  // The height difference is dropped so that the ray runs level, at the height of the trigger.
  Vector3 towards = Vector3{opening.x - entry.x, 0, opening.z - entry.z};
  // The extra 1.5 m carries the ray through the opening and into the level behind it.
  float distance = towards.Magnitude() + 1.5f;
  physics::PhysicsWorld& world = World(state);
  auto hit =
      world.Raycast(entry, towards, distance, LayerMask::All(), physics::QueryTriggers::Ignore);
  // The first thing hit has to belong to the wall, so an obstacle standing in front of a sound
  // wall is reported as well.
  if (!hit || !hit->transform()->IsChildOf(wall.transform()))
    state.Problem(where, "is not shut by " + wall.Path() +
                             (hit ? " (the way is blocked by " + hit->gameObject()->Path() + ")"
                                  : " (nothing is in the way)"));
  // The second ray and the capsule must not meet the wall, so it is off for both. There must be no
  // return before it is switched on again, or later checks would see a changed level.
  wall.SetActive(false);
  auto open =
      world.Raycast(entry, towards, distance, LayerMask::All(), physics::QueryTriggers::Ignore);
  if (open)
    state.Problem(
        where, "with its wall gone, the way out is still blocked by " + open->gameObject()->Path());
  if (physics::Collider* in = InOpening(state, opening, nullptr))
    state.Problem(where, "its opening is narrower than 1.2 m or lower than 2.2 m (" +
                             in->gameObject().Path() + ")");
  wall.SetActive(true);
}

}  // namespace

void CheckAreas(CheckState& state) {
  world::ReferenceHolder* r = state.registry;
  // Without a registry there are no areas to look at, and no problem is added here.
  if (r == nullptr) return;
  std::vector<const physics::BoxCollider*> areas;
  for (const auto& a : r->SpawnAreas)
    if (a) areas.push_back(a.Get());
  if (r->WaitingArea) areas.push_back(r->WaitingArea.Get());
  for (const auto& a : r->EnemyRespawnArea)
    if (a) areas.push_back(a.Get());
  for (const physics::BoxCollider* area : areas)
    CheckArea(state, *area);
}

void CheckDoors(CheckState& state) {
  GameObject* marks = state.Find("Marks");
  if (marks == nullptr) return;
  for (GameObject* mark : marks->children()) {
    if (!StartsWith(mark->name(), "Door_")) continue;
    // Passing the mark as the object to ignore keeps a door that hangs under it from blocking its
    // own opening.
    if (physics::Collider* in = InOpening(state, mark->transform().position(), mark))
      state.Problem(mark->Path(), "the opening is narrower than 1.2 m or lower than 2.2 m (" +
                                      in->gameObject().Path() + ")");
  }
}

void CheckExits(CheckState& state) {
  // "Exits" holds the entries alone, in the order of the room property that opens one.
  GameObject* exits = state.Find("Exits");
  int count = 0;
  for (GameObject* child : exits ? exits->children() : std::vector<GameObject*>{}) {
    if (child->name() != "Exit_" + std::to_string(count))
      state.Problem(child->Path(), "is not exit entry Exit_" + std::to_string(count) +
                                       "; \"Exits\" holds the entries alone, in order");
    // A misnamed child takes up a number too, so one stray entry at the front also puts the
    // entries after it out of step.
    ++count;
  }
  state.report.exits = static_cast<size_t>(count);
  if (count != state.rules.exits)
    state.Problem("Exits", "has " + std::to_string(count) + " exit entries; the level needs " +
                               std::to_string(state.rules.exits));
  // This runs over the exits the rules ask for, not those found, so a missing entry is reported by
  // its name.
  for (int k = 0; k < state.rules.exits; ++k) {
    std::string name = "Exits/Exit_" + std::to_string(k);
    GameObject* root = state.Find(name);
    GameObject* wall = state.Find("ExitWalls/ExitWall_" + std::to_string(k));
    Transform* trigger = root ? root->transform().Find("Trigger") : nullptr;
    auto* volume = trigger ? trigger->gameObject().GetComponent<physics::BoxCollider>() : nullptr;
    if (root == nullptr || volume == nullptr || !volume->isTrigger()) {
      state.Problem(name, "is missing or has no trigger volume named Trigger");
      continue;
    }
    if (root->activeSelf())
      state.Problem(name, "is open when the level loads; the room's choice opens one");
    if (wall == nullptr || !wall->activeSelf()) {
      state.Problem(name, "has no active wall ExitWalls/ExitWall_" + std::to_string(k));
      continue;
    }
    Vector3 entry = trigger->position();
    // The target is added before the wall is checked, so a badly placed wall does not drop the
    // exit from the list.
    state.targets.push_back({name, entry});
    CheckExitWall(state, *root, *wall, entry);
  }
  if (!state.rules.endObject.empty()) {
    if (GameObject* end = state.Find(state.rules.endObject))
      state.targets.push_back({end->Path(), end->transform().position()});
    else
      state.Problem(state.report.scene,
                    "has no " + state.rules.endObject + ", the way this level is left");
  }
}

}  // namespace egress::levelcheck
