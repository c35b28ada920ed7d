#pragma once

#include <array>
#include <vector>

#include "platform/math/Bounds.h"
#include "platform/math/Color.h"
#include "platform/math/Vector3.h"

namespace egress {
class App;
class Camera;
class GameObject;
class Light;
class Renderer;
}  // namespace egress

namespace egress::client {

inline constexpr int LightsPerBox = 4;

// A 4x4 matrix, columns first (as GL reads it).
using Mat4 = std::array<float, 16>;
Mat4 Multiply(const Mat4& a, const Mat4& b);
// The view from `eye` along `forward` (left-handed world, right and up across it) as GL
// looks down -z, and a perspective of `fovY` degrees.
Mat4 ViewMatrix(Vector3 eye, Vector3 right, Vector3 up, Vector3 forward);
Mat4 Perspective(float fovY, float aspect, float nearPlane, float farPlane);
// A point through a matrix, divided by w: -1..1 inside the view on each axis.
Vector3 Project(const Mat4& m, Vector3 point);

// One box as the shader draws it: the unit cube (-0.5..0.5) carried into the world by
// three rows of an affine matrix, its colour (alpha for see-through materials) and its
// emission.
struct BoxInstance {
  float row0[4], row1[4], row2[4];
  float color[4];
  float emission[4];  // rgb; w unused
  // The frame's lamps (indices into lights(), -1 for none) that light this box, strongest
  // first: a pixel adds up these few, not every lamp in view.
  float lights[4];
};

// A lamp as the shader lights with it: position and range, colour times intensity, and
// for a spot its direction and the cosines of its cone's edge and inner part.
struct LightInstance {
  Vector3 position;
  float range = 10;
  Color color;  // times intensity; a unused
  Vector3 direction;
  float cosOuter = -2;  // below -1: a point light
  float cosInner = -2;
  bool shadows = false;  // a spot light that casts shadows
};

struct FrameStats {
  int renderers = 0;  // enabled renderers on active objects
  int drawn = 0;      // of them inside the view
  int lights = 0;     // lamps switched on
  int lightsUsed = 0;
};

// What one frame of the world draws, gathered on the CPU from the device's scene: the
// view and projection of the main camera, the boxes inside its view (opaque ones nearest
// first, see-through ones farthest first), the outlines of highlighted objects, the lamps
// that can light what is seen (nearest first, at most MaxLights), and the look of the
// dark: ambient light and fog.
class WorldScene {
 public:
  static constexpr int MaxLights = 16;
  static constexpr float FogDensity = 0.075f;  // per metre, squared exponential

  // Gathers the frame seen through the camera on a screen of that aspect; with no camera
  // the frame is empty.
  void Gather(App& app, const Camera* camera, float aspect, double time);

  const Mat4& viewProjection() const { return viewProjection_; }
  Vector3 eye() const { return eye_; }
  const std::vector<BoxInstance>& opaque() const { return opaque_; }
  const std::vector<BoxInstance>& transparent() const { return transparent_; }
  const std::vector<BoxInstance>& outlines() const { return outlines_; }
  const std::vector<LightInstance>& lights() const { return lights_; }
  // The lamp whose shadows are drawn (the nearest spot light that casts them: the
  // flashlight), an index into lights(); -1 for none. Its view of the world, for the
  // shadow map: every opaque box is drawn into it.
  int shadowLight() const { return shadowLight_; }
  const Mat4& shadowViewProjection() const { return shadowViewProjection_; }
  Color ambient() const { return ambient_; }
  Color fogColor() const { return fogColor_; }
  const FrameStats& stats() const { return stats_; }
  bool hasCamera() const { return hasCamera_; }

  // The box of a renderer in the world, as an instance of its material's look.
  static BoxInstance Instance(const Renderer& renderer, Vector3 grow = {});
  // The avatar the camera rides with (its controller's character, or the top of the
  // camera's own hierarchy), which the camera does not see; null for a free camera.
  static const GameObject* Rider(const Camera& camera);

 private:
  bool Visible(Vector3 min, Vector3 max) const;
  bool SphereVisible(Vector3 centre, float radius) const;
  void GatherBoxes(App& app);
  void GatherOutlines(App& app, float pixelAngle);
  void GatherParticles(App& app, double time);
  void GatherLights(App& app);
  void ChooseLights(std::vector<BoxInstance>& boxes, const std::vector<Bounds>& bounds) const;
  void ChooseShadowLight();

  Mat4 viewProjection_{};
  std::array<std::array<float, 4>, 6> planes_{};
  Vector3 eye_;
  const GameObject* rider_ = nullptr;
  Vector3 forward_;
  float far_ = 100;
  std::vector<BoxInstance> opaque_, transparent_, outlines_;
  std::vector<Bounds> opaqueBounds_, seeBounds_;
  std::vector<LightInstance> lights_;
  int shadowLight_ = -1;
  Mat4 shadowViewProjection_{};
  Color ambient_{0.035f, 0.035f, 0.045f, 1};
  Color fogColor_{0.004f, 0.004f, 0.006f, 1};
  FrameStats stats_;
  bool hasCamera_ = false;
};

}  // namespace egress::client
