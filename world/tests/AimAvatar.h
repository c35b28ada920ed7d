#pragma once

// Puts a player's avatar where a test wants it to stand and look, as the player would by
// walking there and turning the view.
#include <cmath>

#include "platform/character/CameraController.h"
#include "platform/engine/App.h"
#include "platform/math/Mathf.h"
#include "platform/physics/PhysicsWorld.h"
#include "world/AvatarTeleport.h"

namespace egress::world::testing {

// How high a standing player's eyes are over its feet.
inline constexpr float EyeHeight = 1.6f;

// Stands the avatar on `feet`, turned toward `point`, with the main camera pitched so that
// the middle of the view lies on it.
inline void AimAvatar(App& app, GameObject& avatar, Vector3 feet, Vector3 point) {
  TeleportAvatar(avatar, feet);
  Vector3 to = point - (feet + Vector3{0, EyeHeight, 0});
  float yaw = std::atan2(to.x, to.z) * mathf::Rad2Deg;
  float pitch = std::atan2(-to.y, std::sqrt(to.x * to.x + to.z * to.z)) * mathf::Rad2Deg;
  avatar.transform().set_rotation(Quaternion::Euler(0, yaw, 0));
  auto* cam = character::CameraController::Main(app);
  float scale = cam->lookSensitivity * cam->lookSensitivityMultiplier;
  cam->Look({0, (cam->Pitch() - pitch) / scale});
  cam->Place();
  app.Service<physics::PhysicsWorld>().SyncTransforms();
}

}  // namespace egress::world::testing
