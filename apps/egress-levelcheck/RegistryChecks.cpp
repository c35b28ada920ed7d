/*
 * Checks that a loaded level's registry and its supporting components are present and filled in.
 * CheckRegistry picks the registry and hands its areas and way points on as the starts and targets
 * of the later path check. CheckLevelObjects does not use the registry: it searches the app for
 * the queue, network views, renderers and items. Faults are added to the report and the checks
 * carry on, so one run shows as many as it can.
 */
#include <map>

#include "apps/egress-levelcheck/Checks.h"
#include "net/ReadyOnSceneLoaded.h"
#include "net/SceneHandler.h"
#include "platform/engine/App.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/MaterialLibrary.h"
#include "platform/render/Renderer.h"
#include "platform/room/NetworkView.h"
#include "platform/ui/Text.h"
#include "world/KeyType.h"
#include "world/PickUpItem.h"
#include "world/QueueManager.h"
#include "world/ReferenceHolder.h"

namespace egress::levelcheck {

namespace {

// The middle of an area may hang in the air; the path check looks for the floor below it.
Vector3 CenterOf(const physics::BoxCollider& box) {
  return box.Placed().Center();
}

// The areas players start in: the spawn areas of the level table's number and the waiting
// area.
void CheckStarts(CheckState& state, const world::ReferenceHolder& r, const std::string& where) {
  if (static_cast<int>(r.SpawnAreas.size()) != state.rules.spawnAreas)
    state.Problem(where, "has " + std::to_string(r.SpawnAreas.size()) +
                             " spawn areas; the level needs " +
                             std::to_string(state.rules.spawnAreas));
  // A wrong number of areas does not end the check: the areas that are set still become starts,
  // and empty slots are named by their index, counted from 0.
  for (size_t i = 0; i < r.SpawnAreas.size(); ++i) {
    if (!r.SpawnAreas[i]) {
      state.Problem(where, "spawn area " + std::to_string(i) + " is not set");
      continue;
    }
    state.starts.push_back({r.SpawnAreas[i]->gameObject().Path(), CenterOf(*r.SpawnAreas[i])});
  }
  if (r.WaitingArea)
    state.starts.push_back({r.WaitingArea->gameObject().Path(), CenterOf(*r.WaitingArea)});
  else
    state.Problem(where, "has no waiting area");
  // Enemy areas are checked for presence here but not added to the starts, so this asks for no
  // paths from them.
  if (r.EnemyRespawnArea.empty()) state.Problem(where, "has no enemy respawn area");
  for (size_t i = 0; i < r.EnemyRespawnArea.size(); ++i)
    if (!r.EnemyRespawnArea[i])
      state.Problem(where, "enemy respawn area " + std::to_string(i) + " is not set");
  if (!r.enemySpawnPoint) state.Problem(where, "has no enemy spawn point");
}

void CheckDisplay(CheckState& state, const world::ReferenceHolder& r, const std::string& where) {
  // Pairs each field's name with whether it is set, so that one loop can report them all. A field
  // added to the registry goes unchecked until it is listed here.
  const std::pair<const char*, bool> refs[] = {{"NotiText", bool(r.NotiText)},
                                               {"weaponUI", bool(r.weaponUI)},
                                               {"stoneUI", bool(r.stoneUI)},
                                               {"hideMenu", bool(r.hideMenu)},
                                               {"GameOverUi", bool(r.GameOverUi)},
                                               {"ammoText", bool(r.ammoText)},
                                               {"stoneText", bool(r.stoneText)},
                                               {"inventoryText", bool(r.inventoryText)},
                                               {"helpMsgTxt", bool(r.helpMsgTxt)},
                                               {"aimTransform", bool(r.aimTransform)},
                                               {"_dangerIndicator", bool(r._dangerIndicator)},
                                               {"musicSrc", bool(r.musicSrc)}};
  for (const auto& [name, set] : refs)
    if (!set) state.Problem(where, std::string("registry field ") + name + " is not set");
  // The display shows the stone counter's box, the text's parent's parent.
  if (r.stoneText) {
    // With box > row > text, the text's parent is the row and its parent the box, which passes. A
    // text directly below a root object fails, as does a root itself.
    Transform* up = r.stoneText->transform().parent();
    if (up == nullptr || up->parent() == nullptr)
      state.Problem(r.stoneText->gameObject().Path(), "the stone text has no box two levels up");
  }
}

template <class T>
std::vector<T*> All(CheckState& state) {
  return state.app.FindObjectsOfType<T>(true);
}

// None and several are both faults: a count of 0 or 2 is reported, and only exactly 1 passes.
void CheckOne(CheckState& state, size_t count, const char* what) {
  if (count != 1)
    state.Problem(state.report.scene,
                  std::string("needs one ") + what + ", has " + std::to_string(count));
}

void CheckQueue(CheckState& state) {
  auto queues = All<world::QueueManager>(state);
  CheckOne(state, queues.size(), "QueueManager");
  // With more than one queue, each is still checked, so that its own gaps show beside the wrong
  // count.
  for (world::QueueManager* q : queues) {
    std::string where = q->gameObject().Path();
    // The view has to sit on the same object as the queue; one on a parent or child is not looked
    // for here.
    auto* view = q->GetComponent<room::NetworkView>();
    if (view == nullptr || !view->IsSceneView())
      state.Problem(where, "the QueueManager needs a NetworkView with a scene view id (1..999)");
    if (!q->waitText) state.Problem(where, "waitText is not set");
    if (!q->flashPanel) state.Problem(where, "flashPanel is not set");
    if (!q->countText) state.Problem(where, "countText is not set");
  }
}

void CheckViewIds(CheckState& state) {
  std::map<int32_t, std::string> seen;
  for (room::NetworkView* view : All<room::NetworkView>(state)) {
    if (!view->IsSceneView()) continue;
    // The first view keeps the id, and later ones are reported against it: three views with id 7
    // give two lines, both naming the first.
    auto [it, fresh] = seen.emplace(view->viewId, view->gameObject().Path());
    if (!fresh)
      state.Problem(view->gameObject().Path(), "scene view id " + std::to_string(view->viewId) +
                                                   " is also " + it->second + "'s");
  }
}

void CheckMaterials(CheckState& state) {
  MaterialLibrary& library = state.app.Service<MaterialLibrary>();
  for (Renderer* renderer : All<Renderer>(state)) {
    const std::string& name = renderer->materialField.name();
    // A renderer that names no material passes; only a name that cannot be looked up is a problem.
    if (!name.empty() && !library.Contains(name))
      state.Problem(renderer->gameObject().Path(),
                    "material '" + name + "' is not in the material table (materials.json)");
  }
}

// The "Key" rule writes a bool named after the item's kind; for a counted kind that would
// overwrite the count. Items that go for everybody need a view to go by.
void CheckItems(CheckState& state) {
  using world::PickUpItem;
  for (PickUpItem* item : All<PickUpItem>(state)) {
    const GameObject& o = item->gameObject();
    std::string kind(PickUpItem::Name(item->item));
    if (o.CompareTag("Key") && PickUpItem::SharedAs(item->item) == PickUpItem::Shared::Counter)
      state.Problem(o.Path(), "a \"Key\" tag on an item of kind " + kind +
                                  ", whose room property is a counter");
    // An item goes for everybody by its kind or because it carries a KeyType, whatever its kind.
    // Those tagged "Stone" or "Coin" are exempt from needing a view.
    bool networked = PickUpItem::GoesForAll(item->item) || item->GetComponent<world::KeyType>();
    if (networked && !o.CompareTag("Stone") && !o.CompareTag("Coin")) {
      auto* view = item->GetComponent<room::NetworkView>();
      if (view == nullptr || !view->IsSceneView())
        state.Problem(o.Path(), "an item of kind " + kind +
                                    " goes for every player and needs a NetworkView with a "
                                    "scene view id (1..999)");
    }
  }
}

}  // namespace

// With no registry this returns early, leaving state.registry null and adding no starts or
// targets, so checks that run later must allow for that. With several, the count is reported and
// only the first is examined.
void CheckRegistry(CheckState& state) {
  auto holders = All<world::ReferenceHolder>(state);
  CheckOne(state, holders.size(), "level registry (ReferenceHolder)");
  if (holders.empty()) return;
  world::ReferenceHolder& r = *holders.front();
  // The pointer belongs to the loaded scene and is good only while that scene stays loaded.
  state.registry = &r;
  std::string where = r.gameObject().Path();
  CheckStarts(state, r, where);
  CheckDisplay(state, r, where);
  if (r.wayPoints.empty()) state.Problem(where, "has no way points");
  for (size_t i = 0; i < r.wayPoints.size(); ++i) {
    if (!r.wayPoints[i]) {
      state.Problem(where, "way point " + std::to_string(i) + " is not set");
      continue;
    }
    // Reported by its path in the scene, so a later "cannot be reached" line points at the object
    // and not at an index.
    state.targets.push_back({r.wayPoints[i]->Path(), r.wayPoints[i]->transform().position()});
  }
  // Counts the slots, set or not: 5 slots with one empty give 5 here but only 4 targets.
  state.report.wayPoints = r.wayPoints.size();
}

// Runs whether or not a registry was found, since these components are found by type.
void CheckLevelObjects(CheckState& state) {
  CheckQueue(state);
  CheckOne(state, All<net::SceneHandler>(state).size(), "SceneHandler");
  CheckOne(state, All<net::ReadyOnSceneLoaded>(state).size(), "ReadyOnSceneLoaded");
  CheckViewIds(state);
  CheckMaterials(state);
  CheckItems(state);
}

}  // namespace egress::levelcheck
