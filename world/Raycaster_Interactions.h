#pragma once

#include <string>

#include "platform/engine/Component.h"

namespace egress {
class Camera;
}

namespace egress::world {

// What a player with a keyboard works by looking at it and pressing E: the doors
// (`Door`) and the gates (halves named "Maingate_Lower" or "MainGate_Upper" under an
// animator with "open"), within `rayDistance` of the main camera, straight ahead.
// `crossHairStatus` says whether the crosshair rests on one. Works this device's copies
// only: nothing is sent.
class Raycaster_Interactions : public Component {
 public:
  static constexpr const char* LowerGate = "Maingate_Lower";
  static constexpr const char* UpperGate = "MainGate_Upper";

  Ref<Camera> cam;
  float rayDistance = 2;
  std::string crosshair, eButton;  // pictures of the crosshair, at rest and on something
  int crossHairStatus = 0;         // 1: a door or a gate is ahead
  bool showCrosshair = false;

  // What the crosshair rests on now (a door's or a gate half's object); null for nothing.
  GameObject* aimed() const { return aimed_.Get(); }
  // Whether a door or gate ahead is shut (or on its way shut).
  static bool IsShut(const GameObject& thing);

 protected:
  void Start() override;
  void Update() override;

 private:
  void FlipGate(GameObject& half);

  Ref<GameObject> aimed_;
};

}  // namespace egress::world
