/*
 * Lets the player work doors and gates by looking at them. Each frame Update casts one ray from
 * the main camera, records what it meets in crossHairStatus and aimed_, and on a press of E passes
 * the object to its Door or to FlipGate. A gate's state lives in its animator's "open" bool, which
 * FlipGate writes and IsShut reads.
 */
#include "world/Raycaster_Interactions.h"

#include "platform/anim/Animator.h"
#include "platform/engine/App.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/input/Input.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Camera.h"
#include "world/Door.h"
#include "world/MainGate.h"

namespace egress::world {

namespace {

constexpr int OpenHash = Animator::StringToHash("open");

bool IsGateHalf(const GameObject& o) {
  return o.name() == Raycaster_Interactions::LowerGate ||
         o.name() == Raycaster_Interactions::UpperGate;
}

// The animator sits on the parent of the halves, so using either half moves the whole gate.
Animator* GateAnimator(const GameObject& half) {
  Transform* parent = half.transform().parent();
  return parent ? parent->gameObject().GetComponent<Animator>() : nullptr;
}

}  // namespace

void Raycaster_Interactions::Start() {
  cam = Camera::Main(app());
  if (!cam) {
    log().Error("Main camera tag not found in scene! No pre-coded interactions will work!");
    // Destroys the whole object, not just this component, so anything else on it goes too.
    app().Destroy(&gameObject());
    return;
  }
  cam->allowMSAA = false;
  cam->allowHDR = true;
}

void Raycaster_Interactions::Update() {
  // Cleared before any early return, so a frame that meets nothing leaves no stale target behind.
  crossHairStatus = 0;
  aimed_ = nullptr;
  Camera* view = cam.Get();
  if (view == nullptr) return;
  auto hit = app().Service<physics::PhysicsWorld>().Raycast(view->ViewportPointToRay({0.5f, 0.5f}),
                                                            rayDistance);
  GameObject* thing = hit ? hit->gameObject() : nullptr;
  if (thing == nullptr) return;
  Door* door = thing->GetComponent<Door>();
  // The Door must be on the very object that was hit; one on its parent is not found.
  if (door == nullptr && !IsGateHalf(*thing)) return;
  crossHairStatus = 1;
  aimed_ = thing;
  // True only in the frame the key goes down, so holding E does not flip a door or gate
  // repeatedly.
  if (!app().Service<input::Input>().GetKeyDown(input::KeyCode::E)) return;
  if (door != nullptr)
    door->InteractWithThisDoor();
  else
    FlipGate(*thing);
}

void Raycaster_Interactions::FlipGate(GameObject& half) {
  Animator* animator = GateAnimator(half);
  if (animator == nullptr) return;
  bool open = animator->GetBool(OpenHash);
  // The sound gets the state before the flip: true means the gate is about to close.
  if (auto* gate = animator->GetComponent<MainGate>()) gate->PlayGateAudio(open);
  animator->SetBool(OpenHash, !open);
}

// A door that is still turning does not count as shut. A gate does as soon as its bool is false,
// even while its closing animation plays.
bool Raycaster_Interactions::IsShut(const GameObject& thing) {
  if (const Door* door = thing.GetComponent<Door>()) return !door->doorStatus && !door->IsTurning();
  if (!IsGateHalf(thing)) return false;
  const Animator* animator = GateAnimator(thing);
  return animator != nullptr && !animator->GetBool(OpenHash);
}

EGRESS_REGISTER_COMPONENT(Raycaster_Interactions) {
  fields.Field("cam", &Raycaster_Interactions::cam)
      .Field("rayDistance", &Raycaster_Interactions::rayDistance, 0, 100)
      .Field("crosshair", &Raycaster_Interactions::crosshair)
      .Field("eButton", &Raycaster_Interactions::eButton)
      .Field("showCrosshair", &Raycaster_Interactions::showCrosshair);
}

}  // namespace egress::world
