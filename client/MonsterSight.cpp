/*
 * Finds a monster the main camera can see and places a new one in front of it, without keeping any
 * state between calls. Both entry points start from the main camera's position and cast physics
 * rays that pass through the camera's own avatar, so the player's body does not count as an
 * obstacle. InView goes from cheap tests to the ray: active, drawn, inside the picture, near
 * enough, then unobstructed. SpawnAhead settles room rights, template, direction, free distance
 * and floor in that order, and the first one that fails writes the error text and returns null.
 */
#include "client/MonsterSight.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "client/WorldScene.h"
#include "enemies/AiInstantiater.h"
#include "platform/engine/App.h"
#include "platform/nav/NavigationWorld.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"
#include "platform/room/RoomService.h"

namespace egress::client {

namespace {

constexpr const char* MonsterTag = "EnemyAI";
constexpr float BodyRadius = 0.6f;  // kept clear of a wall ahead
constexpr float FloorBelow = 2.5f;  // how far under the eye the floor may lie

// Counts `whole` itself as well as its descendants, so a hit on a child collider is matched to its
// owner. A null on either side gives false: with no rider, FirstSolid skips no hit.
bool Within(const GameObject* part, const GameObject* whole) {
  return part && whole && part->transform().IsChildOf(whole->transform());
}

// The middle of what is drawn of an object, or nothing when none of it is drawn.
std::optional<Vector3> DrawnMiddle(const GameObject& o) {
  // Left empty until the first visible renderer seeds it; starting from a default box would pull
  // the middle toward that box's own position.
  std::optional<Bounds> all;
  for (const Renderer* r : o.GetComponentsInChildren<Renderer>()) {
    if (!r->enabled() || !r->gameObject().activeInHierarchy()) continue;
    const Bounds b = r->bounds();
    if (!all) {
      all = b;
    } else {
      all->Encapsulate(b.Min());
      all->Encapsulate(b.Max());
    }
  }
  if (!all) return std::nullopt;
  return all->center;
}

// The first solid thing along the ray within `reach` that is not part of `rider`.
std::optional<physics::RaycastHit> FirstSolid(App& device, Vector3 from, Vector3 direction,
                                              float reach, const GameObject* rider) {
  // Takes the first acceptable hit in the order RaycastAll lists them. Triggers are ignored, so
  // trigger volumes do not block the sight or the placing.
  for (const physics::RaycastHit& hit : device.Service<physics::PhysicsWorld>().RaycastAll(
           {from, direction}, reach, LayerMask::DefaultRaycast(), physics::QueryTriggers::Ignore))
    if (!Within(hit.gameObject(), rider)) return hit;
  return std::nullopt;
}

// An empty result means no spawner names a monster; SpawnAhead turns that into its error.
std::string LevelMonster(App& device) {
  for (const enemies::AiInstantiater* spawner : device.FindObjectsOfType<enemies::AiInstantiater>())
    if (!spawner->AiToInstantiate.empty()) return spawner->AiToInstantiate;
  return {};
}

std::string Metres(float m) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f m", static_cast<double>(m));
  return text;
}

}  // namespace

GameObject* MonsterSight::InView(App& device) {
  const Camera* camera = Camera::Main(device);
  if (!camera) return nullptr;
  const Vector3 eye = camera->transform().position();
  const GameObject* rider = WorldScene::Rider(*camera);
  for (GameObject* monster : device.FindGameObjectsWithTag(MonsterTag)) {
    if (!monster->activeInHierarchy()) continue;
    const std::optional<Vector3> middle = DrawnMiddle(*monster);
    if (!middle) continue;
    const Vector3 seen = camera->WorldToViewportPoint(*middle);
    // The z test drops points behind the eye or before the near plane, whose x and y could
    // otherwise still fall between 0 and 1.
    if (seen.z < camera->nearClipPlane || seen.x < 0 || seen.x > 1 || seen.y < 0 || seen.y > 1)
      continue;
    const Vector3 to = *middle - eye;
    const float distance = to.Magnitude();
    if (distance > SightRange) continue;
    const auto hit = FirstSolid(device, eye, to.Normalized(), distance, rider);
    // The ray ends at the drawn middle, so no hit means a clear line, even for a monster without a
    // collider there. A hit on the monster's own body counts as seeing it too.
    if (!hit || Within(hit->gameObject(), monster)) return monster;
  }
  return nullptr;
}

GameObject* MonsterSight::SpawnAhead(App& device, float metres, const std::string& templateName,
                                     std::string& error) {
  const Camera* camera = Camera::Main(device);
  if (!camera) {
    error = "there is no camera to bring a monster before";
    return nullptr;
  }
  room::RoomService& room = room::RoomService::Of(device);
  if (!room.InRoom() || !room.IsMasterClient()) {
    error = "only the room's master brings monsters in";
    return nullptr;
  }
  const std::string monster = templateName.empty() ? LevelMonster(device) : templateName;
  if (monster.empty()) {
    error = "the level has no monster spawner (name a monster: spawnmonster 4 Bacteria)";
    return nullptr;
  }
  const Vector3 eye = camera->transform().position();
  Vector3 ahead = camera->transform().forward();
  // Flattened and normalised below, so `metres` is measured along the ground whatever the pitch.
  // Under 0.1, a pitch beyond about 84 degrees, too little heading is left to trust.
  ahead.y = 0;
  if (ahead.Magnitude() < 0.1f) {
    error = "the camera looks straight up or down";
    return nullptr;
  }
  ahead = ahead.Normalized();
  const GameObject* rider = WorldScene::Rider(*camera);
  // The ray runs BodyRadius past the wanted spot so that the body fits, not just its middle. With
  // metres = 4 and a wall at 3 m, reach becomes 2.4; with the wall at 2 m it would be 1.4, under
  // LeastAhead, and the spawn is refused.
  float reach = metres;
  if (const auto wall = FirstSolid(device, eye, ahead, metres + BodyRadius, rider))
    reach = std::min(metres, wall->distance - BodyRadius);
  if (reach < LeastAhead) {
    error = "something solid stands " + Metres(reach + BodyRadius) + " ahead";
    return nullptr;
  }
  nav::NavMeshHit floor;
  const Vector3 wanted = eye + ahead * reach;
  // The sample may find floor off to the side, for instance beyond a ledge, so its horizontal
  // offset is held to BodyRadius; only the height may differ more.
  if (!device.Service<nav::NavigationWorld>().SamplePosition(wanted, FloorBelow, floor) ||
      std::hypot(floor.position.x - wanted.x, floor.position.z - wanted.z) > BodyRadius) {
    error = "no walkable floor " + Metres(reach) + " ahead";
    return nullptr;
  }
  // Without a rider the monster is sent to the spot it stands on.
  const Vector3 destination = rider ? rider->transform().position() : floor.position;
  GameObject* spawned = enemies::AiInstantiater::Spawn(
      device, monster, floor.position, Quaternion::LookRotation(-ahead), destination);
  if (!spawned) error = "no monster template \"" + monster + "\"";
  return spawned;
}

}  // namespace egress::client
