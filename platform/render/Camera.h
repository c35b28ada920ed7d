#pragma once

#include "platform/engine/Component.h"
#include "platform/math/Bounds.h"
#include "platform/math/Vector3.h"

namespace egress {

class App;

// A view into the world: perspective, looking along its object's forward axis.
//   {"type": "Camera", "fieldOfView": 60, "nearClipPlane": 0.3, "farClipPlane": 1000,
//    "allowMSAA": true, "allowHDR": false}
// Screen points are pixels from the bottom-left corner of the camera's output; viewport
// points run from (0, 0) there to (1, 1) at the top right.
class Camera : public Component {
 public:
  static constexpr const char* MainCameraTag = "MainCamera";

  float fieldOfView = 60;  // degrees, vertical
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;
  bool allowMSAA = true;  // multi-sample anti-aliasing
  bool allowHDR = false;  // high dynamic range rendering
  int depth = 0;          // cameras with more depth draw later, on top
  // Pixels of the output; the window keeps it up to date.
  Vector2 screenSize = {1920, 1080};

  // The first enabled camera on an active object tagged "MainCamera", or null.
  static Camera* Main(const App& app);
  // The ray of a tap: from the main camera through a screen point of its output. False
  // (and `ray` untouched) when there is no main camera.
  static bool MainScreenPointToRay(const App& app, Vector2 pixel, Ray& ray);

  float aspect() const { return screenSize.y > 0 ? screenSize.x / screenSize.y : 1; }
  // From the near plane through the point, as a unit direction.
  Ray ViewportPointToRay(Vector2 viewport) const;
  Ray ScreenPointToRay(Vector2 pixel) const { return ScreenPointToRay(pixel, screenSize); }
  Ray ScreenPointToRay(Vector2 pixel, Vector2 size) const;
  // x, y in the viewport, z the distance in front of the camera (negative behind it).
  Vector3 WorldToViewportPoint(Vector3 world) const;
};

}  // namespace egress
