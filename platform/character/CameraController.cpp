/*
 * Turns look input into a heading and a tilt, then places the camera from them. The heading lives
 * in the character's rotation while there is one and in yaw_ otherwise; the tilt is always pitch_.
 * LateUpdate applies the input first and calls Place after it, so the camera shows this frame's
 * turn.
 */
#include "platform/character/CameraController.h"

#include <algorithm>
#include <cmath>

#include "platform/character/Ability.h"
#include "platform/engine/App.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/GameObject.h"
#include "platform/input/Input.h"

namespace egress::character {

namespace {
constexpr const char* MainCameraTag = "MainCamera";
}

CameraController* CameraController::Main(const App& app) {
  for (CameraController* c : app.FindObjectsOfType<CameraController>())
    if (c->enabled() && c->gameObject().CompareTag(MainCameraTag)) return c;
  return nullptr;
}

void CameraController::Bind(GameObject& avatar) {
  character = &avatar;
  Transform* child = avatar.transform().Find(AnchorName);
  anchor = child ? &child->gameObject() : nullptr;
  // Without the child, anchorOffset keeps the value it had.
  if (child) anchorOffset = child->localPosition();
  pitch_ = 0;
  Place();
}

float CameraController::Yaw() const {
  GameObject* body = character.Get();
  return body ? body->transform().eulerAngles().y : yaw_;
}

void CameraController::Look(Vector2 input) {
  if (!std::isfinite(input.x) || !std::isfinite(input.y)) return;
  float scale = lookSensitivity * lookSensitivityMultiplier;
  // std::clamp needs low <= high, so limits given in the wrong order are swapped here.
  float low = std::min(minimumPitch, maximumPitch), high = std::max(minimumPitch, maximumPitch);
  // Subtracted because a negative pitch looks up: from 0, an input of 10 at scale 1 gives -10.
  pitch_ = std::clamp(pitch_ - input.y * scale, low, high);
  GameObject* body = character.Get();
  if (body && !Ability::TurningAllowed(*body)) return;
  // fmod keeps the sign, hence the correction below: 350 + 20 wraps to 10, while 10 - 30 gives -20
  // and then 340.
  float yaw = std::fmod(Yaw() + input.x * scale, 360.0f);
  if (yaw < 0) yaw += 360;
  if (body)
    body->transform().set_rotation(Quaternion::Euler(0, yaw, 0));
  else
    yaw_ = yaw;
}

void CameraController::LateUpdate() {
  input::Input& input = app().Service<input::Input>();
  if (input.AxisExists(input::Input::LookHorizontalAxis) &&
      input.AxisExists(input::Input::LookVerticalAxis)) {
    Vector2 look{input.GetAxis(input::Input::LookHorizontalAxis),
                 input.GetAxis(input::Input::LookVerticalAxis)};
    if (look.x != 0 || look.y != 0) Look(look);
  }
  // Needed without look input too, since the character may have moved.
  Place();
}

void CameraController::Place() {
  GameObject* body = character.Get();
  if (body) {
    const Transform& at = body->transform();
    transform().set_position(at.position() + at.rotation() * anchorOffset);
  }
  transform().set_rotation(Quaternion::Euler(pitch_, Yaw(), 0));
  if (GameObject* a = anchor.Get()) {
    a->transform().set_position(transform().position());
    a->transform().set_rotation(transform().rotation());
  }
}

EGRESS_REGISTER_COMPONENT(CameraController) {
  fields.Field("character", &CameraController::character)
      .Field("anchor", &CameraController::anchor)
      .Field("anchorOffset", &CameraController::anchorOffset)
      .Field("lookSensitivity", &CameraController::lookSensitivity, 0, 1000)
      .Field("lookSensitivityMultiplier", &CameraController::lookSensitivityMultiplier, 0, 1000)
      .Field("minimumPitch", &CameraController::minimumPitch, -90, 90)
      .Field("maximumPitch", &CameraController::maximumPitch, -90, 90);
}

}  // namespace egress::character
