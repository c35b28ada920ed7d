/*
 * Compares the monsters on the master's device with those of the previous look, matched by view
 * id. A new id opens a record, a flag that turned on counts a chase or a stun, and a missing id
 * waits in gone_ so that a level being unloaded doesn't pass for removals. Live and Gone entries
 * point into monsters_ by index, so its records must never be erased or reordered.
 */
#include "bots/MonsterWatch.h"

#include <algorithm>
#include <limits>

#include "enemies/AICharacterControl.h"
#include "platform/engine/App.h"
#include "platform/engine/SceneManager.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/room/NetworkView.h"
#include "platform/room/RoomService.h"
#include "player/SyncPlayer.h"

namespace egress::bots {

namespace {

constexpr float EyeHeight = 1.6f;

// Climbs from the hit object through its parents, so a collider on a child part counts as the
// whole; a null hit is within nothing.
bool Within(const GameObject* hit, const GameObject& whole) {
  for (const Transform* t = hit ? &hit->transform() : nullptr; t; t = t->parent())
    if (&t->gameObject() == &whole) return true;
  return false;
}

// The nearest player's distance to the monster, and whether any player's eyes have a clear
// line to its middle (trigger volumes hide nothing).
void Exposure(App& app, const GameObject& monster, float& nearest, bool& seen) {
  // Stays at the largest float when no active player is found.
  nearest = std::numeric_limits<float>::max();
  seen = false;
  const auto* body = monster.GetComponent<physics::Collider>();
  const Vector3 middle =
      body ? body->bounds().center : monster.transform().position() + Vector3{0, 1, 0};
  for (GameObject* avatar : app.FindGameObjectsWithTag("Player")) {
    const auto* player = avatar->GetComponent<player::SyncPlayer>();
    if (!player || !avatar->activeInHierarchy()) continue;
    const Vector3 eye = avatar->transform().position() + Vector3{0, EyeHeight, 0};
    const Vector3 to = middle - eye;
    nearest = std::min(
        nearest, Vector3::Distance(avatar->transform().position(), monster.transform().position()));
    // The ray is just as long as the way to the middle, so nothing behind the monster can block
    // it. No hit, a hit on the monster or one on the player's own body all count as a clear line.
    auto hit = app.Service<physics::PhysicsWorld>().Raycast(
        eye, to, to.Magnitude(), LayerMask::DefaultRaycast(), physics::QueryTriggers::Ignore);
    if (!hit || Within(hit->gameObject(), monster) || Within(hit->gameObject(), *avatar))
      seen = true;
  }
}

App* Master(const std::vector<App*>& devices) {
  for (App* device : devices)
    if (room::RoomService::Of(*device).IsMasterClient() &&
        room::RoomService::Of(*device).CurrentRoom())
      return device;
  return nullptr;
}

}  // namespace

void MonsterWatch::Look(double now, const std::vector<App*>& devices) {
  if (now < nextLook_) return;
  nextLook_ = now + LookEvery;
  App* master = Master(devices);
  if (!master) return;
  App::Scope scope(*master);
  const std::string level = master->scenes().GetActiveScene().name;
  // Dropping gone_ as well keeps monsters that left with their level at removedAt -1.
  if (level != level_) {  // a new level: the last one's monsters went with it
    level_ = level;
    live_.clear();
    gone_.clear();
  }
  // Gone a while ago, and the level is still there: removed.
  auto settled = [&](const Gone& g) {
    // Gone at 40.0: a look at 41.4 still waits, one at 41.6 records a removal at 40.0, with the
    // distance and sight of the last look that found it.
    if (now - g.at < UnloadSeconds) return false;
    MonsterSeen& m = monsters_[g.last.index];
    m.removedAt = g.at;
    m.nearestAtRemoval = g.last.nearest;
    m.seenAtRemoval = g.last.seen;
    return true;
  };
  gone_.erase(std::remove_if(gone_.begin(), gone_.end(), settled), gone_.end());
  std::vector<Live> live;
  for (auto* control : master->FindObjectsOfType<enemies::AICharacterControl>()) {
    GameObject& monster = control->gameObject();
    const auto* view = monster.GetComponent<room::NetworkView>();
    if (!view || !monster.activeInHierarchy()) continue;
    Live now_{view->ViewId(), 0, control->Follows, control->isHurt, 0, false};
    Exposure(*master, monster, now_.nearest, now_.seen);
    auto known = std::find_if(live_.begin(), live_.end(),
                              [&](const Live& l) { return l.viewId == now_.viewId; });
    if (known == live_.end()) {
      MonsterSeen m;
      m.kind = monster.name();
      m.level = level;
      m.appearedAt = now;
      m.nearestAtAppearance = now_.nearest;
      m.seenAtAppearance = now_.seen;
      now_.index = monsters_.size();
      monsters_.push_back(m);
      // Cleared so that a chase or stun already under way at the first look is counted at the
      // second, if it still lasts.
      now_.chasing = false;
      now_.down = false;
    } else {
      now_.index = known->index;
      MonsterSeen& m = monsters_[now_.index];
      if (control->Follows && !known->chasing) ++m.chases;
      if (control->isHurt && !known->down) ++m.stuns;
    }
    live.push_back(now_);
  }
  // A monster switched off counts as gone too; if its id comes back, it gets a new record.
  for (const Live& was : live_)
    if (std::none_of(live.begin(), live.end(),
                     [&](const Live& l) { return l.viewId == was.viewId; }))
      gone_.push_back({now, was});
  live_ = std::move(live);
}

}  // namespace egress::bots
