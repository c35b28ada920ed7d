/*
 * Turns points of the output into rays and world points back into viewport points, using a
 * perspective model built from the vertical field of view, the aspect ratio and the object's
 * transform. A tap goes from pixels to the viewport and then to a ray, starting at the main camera
 * when the caller names none. WorldToViewportPoint runs the same mapping backwards, so the two
 * directions must change together.
 */
#include "platform/render/Camera.h"

#include <cmath>

#include "platform/engine/App.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/math/Mathf.h"

namespace egress {

Camera* Camera::Main(const App& app) {
  for (Camera* c : app.FindObjectsOfType<Camera>())
    if (c->enabled() && c->gameObject().CompareTag(MainCameraTag)) return c;
  return nullptr;
}

bool Camera::MainScreenPointToRay(const App& app, Vector2 pixel, Ray& ray) {
  const Camera* main = Main(app);
  if (main == nullptr) return false;
  ray = main->ScreenPointToRay(pixel);
  return true;
}

Ray Camera::ViewportPointToRay(Vector2 viewport) const {
  // At depth 1 the view reaches tanHalf above and below its axis: 60 degrees give about 0.577, so
  // viewport y 1 maps to 0.577 and y 0.5 to 0.
  float tanHalf = std::tan(fieldOfView * 0.5f * mathf::Deg2Rad);
  // The point on the near plane, in the camera's own space.
  Vector3 local((2 * viewport.x - 1) * tanHalf * aspect(), (2 * viewport.y - 1) * tanHalf, 1);
  const Transform& t = transform();
  return {t.position() + t.rotation() * (local * nearClipPlane),
          (t.rotation() * local).Normalized()};
}

Ray Camera::ScreenPointToRay(Vector2 pixel, Vector2 size) const {
  // An axis without size falls back to the middle of the view instead of dividing by zero.
  Vector2 viewport(size.x > 0 ? pixel.x / size.x : 0.5f, size.y > 0 ? pixel.y / size.y : 0.5f);
  return ViewportPointToRay(viewport);
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
  const Transform& t = transform();
  Vector3 local = t.rotation().Inverse() * (world - t.position());
  float tanHalf = std::tan(fieldOfView * 0.5f * mathf::Deg2Rad);
  // A point in the camera's own plane has no projection, so the centre with z 0 stands in. Behind
  // the camera the negative z mirrors x and y, so callers must test z first.
  if (std::abs(local.z) < 1e-12f) return {0.5f, 0.5f, 0};
  float x = local.x / (local.z * tanHalf * aspect());
  float y = local.y / (local.z * tanHalf);
  return {(x + 1) * 0.5f, (y + 1) * 0.5f, local.z};
}

EGRESS_REGISTER_COMPONENT(Camera) {
  fields.Field("fieldOfView", &Camera::fieldOfView, 1, 179)
      .Field("nearClipPlane", &Camera::nearClipPlane, 0.001, 1e5)
      .Field("farClipPlane", &Camera::farClipPlane, 0.01, 1e7)
      .Field("allowMSAA", &Camera::allowMSAA)
      .Field("allowHDR", &Camera::allowHDR)
      .Field("depth", &Camera::depth);
}

}  // namespace egress
