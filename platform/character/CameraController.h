#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/math/Vector3.h"

namespace egress::character {

// The first-person camera, on the camera object. It sits at the character's camera anchor
// (anchorOffset above the character's origin, turned with the character) and looks along
// the character's heading, tilted by its own pitch. Look input turns the character (yaw)
// and tilts the camera (pitch): degrees = input × lookSensitivity ×
// lookSensitivityMultiplier. The device's look axes (Input's "Mouse X" and "Mouse Y") are
// look input, taken once a frame after the updates. While an active ability of the
// character forbids turning, the yaw input is ignored; the pitch still follows. Without a
// character the camera keeps its own yaw.
//
// The avatar's own anchor object (a child "CameraAnchor", holding what the player carries
// before the eyes: the flashlight, the fire point) is kept where the camera is and turned
// as it looks.
class CameraController : public Component {
 public:
  static constexpr const char* AnchorName = "CameraAnchor";

  Ref<GameObject> character;
  Ref<GameObject> anchor;            // follows the camera; may be absent
  Vector3 anchorOffset{0, 1.6f, 0};  // metres, in the character's frame (not scaled)
  float lookSensitivity = 1;         // degrees per unit of look input
  float lookSensitivityMultiplier = 1;
  float minimumPitch = -80;  // degrees; negative looks up
  float maximumPitch = 80;

  // The controller of the main camera (the first enabled one on an active object tagged
  // "MainCamera"), or null.
  static CameraController* Main(const App& app);
  // Puts the camera at the avatar's eyes: the avatar becomes the character, its
  // "CameraAnchor" child (if any) the anchor and that child's height the anchor offset;
  // the view starts level, along the avatar's heading.
  void Bind(GameObject& avatar);

  // One frame's look input: x turns right, y looks up.
  void Look(Vector2 input);
  float Yaw() const;
  float Pitch() const { return pitch_; }
  // Puts the camera at the anchor now (it also does so after every frame's updates).
  void Place();

 protected:
  void LateUpdate() override;

 private:
  float yaw_ = 0, pitch_ = 0;
};

}  // namespace egress::character
