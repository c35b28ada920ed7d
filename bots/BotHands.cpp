/*
 * Feeds the input service with camera turns and one-finger taps, and casts rays from the camera to
 * find what lies at the centre of the view. Aiming and ray casts both start from the current
 * camera and report failure when there is none. Taps on the centre or on a control end in the same
 * touch-down, which stays held until Think() lifts it, so Think() has to run between two taps.
 */
#include "bots/BotHands.h"

#include <algorithm>
#include <cmath>

#include "platform/character/CameraController.h"
#include "platform/engine/App.h"
#include "platform/engine/Layers.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSystem.h"

namespace egress::bots {

namespace {

constexpr int Finger = 7;  // the bot's tapping finger; other numbers are free for a stick
constexpr float RadToDeg = 57.2957795f;

// Layers a tap's ray looks through: the avatars, overlays and effects.
LayerMask TapMask() {
  return ~LayerMask::GetMask(
      {"Ignore Raycast", "Overlay", "Character", "TransparentFX", "SubCharacter"});
}

// Brings an angle into -180 up to but not including 180, so a turn takes the short way round: from
// yaw 350 to 10 the difference is -340, which becomes 20. fmod keeps the sign of its input, hence
// the extra 360 for negatives.
float Wrap(float degrees) {
  degrees = std::fmod(degrees + 180.0f, 360.0f);
  if (degrees < 0) degrees += 360;
  return degrees - 180;
}

// The object itself or a part of it (a door's panel, a drawer's front).
bool IsWithin(const GameObject* object, const GameObject& target) {
  for (const Transform* t = object ? &object->transform() : nullptr; t; t = t->parent())
    if (&t->gameObject() == &target) return true;
  return false;
}

}  // namespace

BotHands::BotHands(App& app) : app_(app) {}

character::CameraController* BotHands::Camera() const {
  character::CameraController* camera = camera_.Get();
  // The cached camera is looked up again once it is gone, disabled or inactive; the result may
  // still be null, so callers check it.
  if (!camera || !camera->enabled() || !camera->gameObject().activeInHierarchy())
    camera_ = camera = character::CameraController::Main(app_);
  return camera;
}

void BotHands::Think() {
  if (!fingerDown_) return;
  app_.Service<input::Input>().TouchUp(Finger, fingerAt_);
  fingerDown_ = false;
}

bool BotHands::View(Vector3& eye, Vector3& forward) const {
  const character::CameraController* camera = Camera();
  if (!camera) return false;
  eye = camera->transform().position();
  forward = camera->transform().forward();
  return true;
}

bool BotHands::LookAt(Vector3 point, float tolerance) {
  const character::CameraController* camera = Camera();
  if (!camera) return false;
  Vector3 to = point - camera->transform().position();
  float flat = std::hypot(to.x, to.z);
  // A point at the eye itself has no direction to turn to, so it counts as looked at.
  if (flat < 1e-4f && std::abs(to.y) < 1e-4f) return true;
  float yawError = Wrap(std::atan2(to.x, to.z) * RadToDeg - camera->Yaw());
  float pitchError = -std::atan2(to.y, flat) * RadToDeg - camera->Pitch();
  // Tested before any turn is fed, so a turn made now can only be reported as on target by a later
  // call.
  if (Vector3::Angle(camera->transform().forward(), to) <= tolerance) return true;
  // Degrees are divided by this to get look-axis input, so zero or less has to stop here.
  float scale = camera->lookSensitivity * camera->lookSensitivityMultiplier;
  if (scale <= 0) return false;
  // The look axes turn right and up; the pitch counts up as negative.
  app_.Service<input::Input>().FeedLook({std::clamp(yawError, -MaxTurn, MaxTurn) / scale,
                                         -std::clamp(pitchError, -MaxTurn, MaxTurn) / scale});
  return false;
}

std::optional<physics::RaycastHit> BotHands::UnderCentre(float reach) const {
  Vector3 eye, forward;
  if (!View(eye, forward)) return std::nullopt;
  return app_.Service<physics::PhysicsWorld>().Raycast(eye, forward, reach, TapMask());
}

bool BotHands::Covers(const GameObject& target, float reach) const {
  std::optional<physics::RaycastHit> hit = UnderCentre(reach);
  return hit && IsWithin(hit->gameObject(), target);
}

bool BotHands::Tap(Vector2 screenPoint) {
  // A second tap while the finger is down is refused and not counted; the caller has to try again
  // after Think().
  if (fingerDown_) return false;
  app_.Service<input::Input>().TouchDown(Finger, screenPoint);
  fingerAt_ = screenPoint;
  fingerDown_ = true;
  ++taps_;
  return true;
}

bool BotHands::TapCentre() {
  return Tap(app_.Service<ui::UiSystem>().screenSize() * 0.5f);
}

bool BotHands::TapControl(const GameObject& control) {
  ui::Rect place = ui::ScreenRectOf(control);
  // A control with no area on screen has nothing to hit, so no touch is sent.
  if (place.size.x <= 0 || place.size.y <= 0) return false;
  return Tap(place.center());
}

}  // namespace egress::bots
