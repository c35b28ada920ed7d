#include <cmath>

#include "apps/egress-levelcheck/BoxOverlap.h"
#include "apps/egress-levelcheck/Checks.h"
#include "platform/engine/App.h"
#include "platform/physics/BoxCollider.h"
#include "world/HideHandler.h"

namespace egress::levelcheck {

namespace {

constexpr const char* HideTag = "Hide";
constexpr float Tolerance = 0.001f;     // metres
constexpr float FeetClearance = 0.05f;  // the hide position is checked this far above the floor

OrientedBox BoxOf(const physics::BoxCollider& box) {
  physics::PlacedShape placed = box.Placed();
  return OrientedBox::Make(placed.Center(), placed.rotation, placed.shape.halfExtents);
}

bool Inside(const OrientedBox& box, Vector3 point) {
  Vector3 d = point - box.center;
  const float half[3] = {box.half.x, box.half.y, box.half.z};
  for (int i = 0; i < 3; ++i)
    if (std::fabs(Vector3::Dot(d, box.axes[i])) > half[i] + Tolerance) return false;
  return true;
}

// Every corner of `inner` lies within `outer`.
bool Contains(const OrientedBox& outer, const OrientedBox& inner) {
  for (float sx : {-1.f, 1.f})
    for (float sy : {-1.f, 1.f})
      for (float sz : {-1.f, 1.f}) {
        Vector3 corner = inner.center + inner.axes[0] * (sx * inner.half.x) +
                         inner.axes[1] * (sy * inner.half.y) + inner.axes[2] * (sz * inner.half.z);
        if (!Inside(outer, corner)) return false;
      }
  return true;
}

// The spot's own solid box: what a player taps and what the volume must stay within.
physics::BoxCollider* SolidBox(GameObject& spot) {
  for (auto* box : spot.GetComponents<physics::BoxCollider>())
    if (!box->isTrigger()) return box;
  return nullptr;
}

// The trigger tagged "Hide" on the spot or below it.
physics::BoxCollider* HideVolume(GameObject& spot) {
  for (auto* box : spot.GetComponentsInChildren<physics::BoxCollider>(true))
    if (box->isTrigger() && box->gameObject().CompareTag(HideTag)) return box;
  return nullptr;
}

void CheckSpot(CheckState& state, world::HideHandler& spot) {
  GameObject& object = spot.gameObject();
  std::string where = object.Path();
  if (!spot.hidePos) state.Problem(where, "hidePos is not set");
  physics::BoxCollider* volume = HideVolume(object);
  if (volume == nullptr) {
    state.Problem(where, "has no hide volume (a trigger box tagged Hide)");
    return;
  }
  OrientedBox inside = BoxOf(*volume);
  Vector3 feet = spot.GetHidePos().position() + Vector3::Up() * FeetClearance;
  if (!Inside(inside, feet))
    state.Problem(where,
                  "the hide position lies outside its hide volume " + volume->gameObject().Path());
  physics::BoxCollider* solid = SolidBox(object);
  if (solid != nullptr && !Contains(BoxOf(*solid), inside))
    state.Problem(where, "the hide volume " + volume->gameObject().Path() +
                             " reaches out of the hiding spot into the room");
}

}  // namespace

// Hiding spots: a tapped "Hide" object needs its handler; a hiding player is put inside the
// spot's volume, and the volume, which hides whoever stands in it, stays within the spot.
void CheckHideSpots(CheckState& state) {
  for (world::HideHandler* spot : state.app.FindObjectsOfType<world::HideHandler>(true))
    CheckSpot(state, *spot);
  for (physics::BoxCollider* box : state.app.FindObjectsOfType<physics::BoxCollider>(true)) {
    GameObject& object = box->gameObject();
    if (!box->isTrigger() && object.CompareTag(HideTag) &&
        object.GetComponent<world::HideHandler>() == nullptr)
      state.Problem(object.Path(), "is tagged Hide but has no HideHandler");
  }
}

}  // namespace egress::levelcheck
