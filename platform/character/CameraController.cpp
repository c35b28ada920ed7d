#include "platform/character/CameraController.h"

#include <algorithm>
#include <cmath>

#include "platform/character/Ability.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/GameObject.h"

namespace egress::character {

float CameraController::Yaw() const {
  GameObject* body = character.Get();
  return body ? body->transform().eulerAngles().y : yaw_;
}

void CameraController::Look(Vector2 input) {
  if (!std::isfinite(input.x) || !std::isfinite(input.y)) return;
  float scale = lookSensitivity * lookSensitivityMultiplier;
  float low = std::min(minimumPitch, maximumPitch), high = std::max(minimumPitch, maximumPitch);
  pitch_ = std::clamp(pitch_ - input.y * scale, low, high);
  GameObject* body = character.Get();
  if (body && !Ability::TurningAllowed(*body)) return;
  float yaw = std::fmod(Yaw() + input.x * scale, 360.0f);
  if (yaw < 0) yaw += 360;
  if (body)
    body->transform().set_rotation(Quaternion::Euler(0, yaw, 0));
  else
    yaw_ = yaw;
}

void CameraController::Place() {
  GameObject* body = character.Get();
  if (body) {
    const Transform& anchor = body->transform();
    transform().set_position(anchor.position() + anchor.rotation() * anchorOffset);
  }
  transform().set_rotation(Quaternion::Euler(pitch_, Yaw(), 0));
}

EGRESS_REGISTER_COMPONENT(CameraController) {
  fields.Field("character", &CameraController::character)
      .Field("anchorOffset", &CameraController::anchorOffset)
      .Field("lookSensitivity", &CameraController::lookSensitivity, 0, 1000)
      .Field("lookSensitivityMultiplier", &CameraController::lookSensitivityMultiplier, 0, 1000)
      .Field("minimumPitch", &CameraController::minimumPitch, -90, 90)
      .Field("maximumPitch", &CameraController::maximumPitch, -90, 90);
}

}  // namespace egress::character
