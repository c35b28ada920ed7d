/*
 * Turns the live scene into flat lists of boxes, outlines and lamps for one frame, culled against
 * the camera's view. Gather empties the lists, builds the view-projection and its six planes, then
 * runs the gathering steps, which test against those planes and measure from the same eye. Boxes
 * must come before particles, because GatherBoxes empties the see-through bounds that particles
 * append to, and lamps must come before the steps that store indices into the lamp list. The
 * opaque and see-through lists each have a list of bounds matching them index for index, which the
 * choice of lamps per box relies on.
 */
#include "client/WorldScene.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "platform/character/CameraController.h"
#include "platform/engine/App.h"
#include "platform/math/Mathf.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Outline.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Renderer.h"

namespace egress::client {

namespace {

// Beyond this many metres the fog has swallowed everything (exp(-(d * density)^2) < 0.2 %).
constexpr float FogEnd = 2.5f / WorldScene::FogDensity;
constexpr int ParticlesPerSystem = 16;

// Repeatable scatter from 0 to 1, both ends included: the same index and salt give the same value
// in every frame, so particles need no stored state. Different salts give one index separate
// values.
float Hash(int i, int salt) {
  const uint32_t h = static_cast<uint32_t>(i) * 2654435761u ^ static_cast<uint32_t>(salt) * 40503u;
  return static_cast<float>((h >> 8) & 0xFFFF) / 65535.0f;
}

// An object without a parent is its own root, so the result can be compared by address to tell
// whether two objects share a hierarchy.
const GameObject& RootOf(const GameObject& o) {
  const GameObject* top = &o;
  while (top->parent())
    top = top->parent();
  return *top;
}

// Takes the columns of the affine matrix (where the cube's x, y and z edges end up, then the
// translation) and stores them transposed, as the rows BoxInstance holds.
void SetRows(BoxInstance& b, Vector3 c0, Vector3 c1, Vector3 c2, Vector3 t) {
  const float rows[3][4] = {
      {c0.x, c1.x, c2.x, t.x}, {c0.y, c1.y, c2.y, t.y}, {c0.z, c1.z, c2.z, t.z}};
  std::copy(rows[0], rows[0] + 4, b.row0);
  std::copy(rows[1], rows[1] + 4, b.row1);
  std::copy(rows[2], rows[2] + 4, b.row2);
}

}  // namespace

// The product applies b first, then a. Element (row r, column c) sits at c * 4 + r, so the
// projection goes on the left and the view on the right.
Mat4 Multiply(const Mat4& a, const Mat4& b) {
  Mat4 out{};
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) {
      float s = 0;
      for (int k = 0; k < 4; ++k)
        s += a[k * 4 + r] * b[c * 4 + k];
      out[c * 4 + r] = s;
    }
  return out;
}

// Written column by column: right, up and -forward are the rows of the rotation, and the last
// column moves the eye to the origin. A point 5 m straight ahead lands at z = -5.
Mat4 ViewMatrix(Vector3 eye, Vector3 right, Vector3 up, Vector3 forward) {
  return {right.x,
          up.x,
          -forward.x,
          0,
          right.y,
          up.y,
          -forward.y,
          0,
          right.z,
          up.z,
          -forward.z,
          0,
          -Vector3::Dot(right, eye),
          -Vector3::Dot(up, eye),
          Vector3::Dot(forward, eye),
          1};
}

// Depth maps to -1 at nearPlane and 1 at farPlane. The two must differ and aspect must not be
// zero, as both end up in divisors.
Mat4 Perspective(float fovY, float aspect, float nearPlane, float farPlane) {
  const float f = 1.0f / std::tan(fovY * 0.5f * mathf::Deg2Rad);
  Mat4 projection{};
  projection[0] = f / aspect;
  projection[5] = f;
  projection[10] = (farPlane + nearPlane) / (nearPlane - farPlane);
  // Makes w equal to -z of view space, the distance ahead of the eye, so the divide by w shrinks
  // far things.
  projection[11] = -1;
  projection[14] = 2 * farPlane * nearPlane / (nearPlane - farPlane);
  return projection;
}

Vector3 Project(const Mat4& m, Vector3 p) {
  float out[4];
  for (int r = 0; r < 4; ++r)
    out[r] = m[r] * p.x + m[4 + r] * p.y + m[8 + r] * p.z + m[12 + r];
  // Keeps the divide finite for a point in the plane of the eye. A point behind the eye has a
  // negative w and comes out mirrored in x and y.
  const float w = std::abs(out[3]) > 1e-9f ? out[3] : 1e-9f;
  return {out[0] / w, out[1] / w, out[2] / w};
}

BoxInstance WorldScene::Instance(const Renderer& renderer, Vector3 grow) {
  const Transform& t = renderer.transform();
  const Quaternion q = t.rotation();
  const Vector3 s = t.lossyScale();
  const Vector3 size = renderer.size;
  BoxInstance b{};
  // grow is added after scaling, so it is in world units and widens the full edge: half of it
  // shows on each side. The renderer's centre offset is scaled and rotated like the box itself.
  SetRows(b, q * Vector3::Right() * (s.x * size.x + grow.x),
          q * Vector3::Up() * (s.y * size.y + grow.y),
          q * Vector3::Forward() * (s.z * size.z + grow.z),
          t.position() + q * Vector3::Scale(s, renderer.center));
  Color c = Color::White(), e = Color::Black();
  float see = 0;
  if (auto m = renderer.sharedMaterial()) {
    c = m->color();
    e = m->emissionColor();
    see = m->GetFloat("_Transparency", 0);
  }
  b.color[0] = c.r;
  b.color[1] = c.g;
  b.color[2] = c.b;
  // Transparency scales the material's alpha: alpha 0.8 with transparency 0.5 gives 0.4.
  // GatherBoxes sorts boxes into opaque and see-through by this value.
  b.color[3] = std::clamp(c.a * (1 - see), 0.0f, 1.0f);
  b.emission[0] = e.r;
  b.emission[1] = e.g;
  b.emission[2] = e.b;
  std::fill(b.lights, b.lights + LightsPerBox, -1.0f);
  return b;
}

void WorldScene::Gather(App& app, const Camera* camera, float aspect, double time) {
  opaque_.clear();
  transparent_.clear();
  outlines_.clear();
  lights_.clear();
  shadowLight_ = -1;
  stats_ = {};
  hasCamera_ = camera != nullptr;
  // Without a camera the lists stay empty and the stats zero, but the matrix and eye keep their
  // former values, so hasCamera() tells whether they belong to this frame.
  if (!camera) return;
  const Transform& t = camera->transform();
  const Quaternion q = t.rotation();
  const Vector3 right = q * Vector3::Right(), up = q * Vector3::Up();
  forward_ = q * Vector3::Forward();
  eye_ = t.position();
  rider_ = Rider(*camera);
  const float nearPlane = camera->nearClipPlane;
  // FogEnd is 2.5 / 0.075, about 33.3 m, so a longer camera range is cut there. Twice the near
  // plane is the floor, which keeps far beyond near.
  far_ = std::max(nearPlane * 2, std::min(camera->farClipPlane, FogEnd));
  viewProjection_ = Multiply(Perspective(camera->fieldOfView, aspect, nearPlane, far_),
                             ViewMatrix(eye_, right, up, forward_));
  const Mat4& m = viewProjection_;
  for (size_t i = 0; i < 3; ++i)
    for (size_t sign = 0; sign < 2; ++sign) {
      // A point is inside when -w <= x <= w, and likewise for y and z. Each plane is therefore the
      // matrix's w row plus or minus one axis row, positive on the inner side. The planes are not
      // normalised.
      auto& p = planes_[i * 2 + sign];
      const float s = sign == 0 ? 1.0f : -1.0f;
      for (size_t k = 0; k < 4; ++k)
        p[k] = m[k * 4 + 3] + s * m[k * 4 + i];
    }
  GatherBoxes(app);
  GatherParticles(app, time);
  // Height in metres that one pixel covers at a distance of 1 m: a 60 degree view on 1080 rows
  // gives about 0.00107.
  const float pixelAngle = 2 * std::tan(camera->fieldOfView * 0.5f * mathf::Deg2Rad) /
                           std::max(1.0f, camera->screenSize.y);
  GatherOutlines(app, pixelAngle);
  GatherLights(app);
  ChooseShadowLight();
  ChooseLights(opaque_, opaqueBounds_);
  ChooseLights(transparent_, seeBounds_);
}

// Per box, the lamps whose reach touches it, by how strongly they can light its nearest
// point.
void WorldScene::ChooseLights(std::vector<BoxInstance>& boxes,
                              const std::vector<Bounds>& bounds) const {
  std::vector<std::pair<float, int>> strength;
  for (size_t i = 0; i < boxes.size() && i < bounds.size(); ++i) {
    strength.clear();
    const Vector3 lo = bounds[i].Min(), hi = bounds[i].Max();
    for (size_t k = 0; k < lights_.size(); ++k) {
      const LightInstance& l = lights_[k];
      // Clamping the lamp's position to the box gives the box's nearest point; a lamp inside the
      // box gets distance 0 and full power.
      const Vector3 nearest = Vector3::Min(Vector3::Max(l.position, lo), hi);
      const float d = Vector3::Distance(nearest, l.position);
      // Also drops a lamp of range 0 before the division below.
      if (d >= l.range) continue;
      const float x = d / l.range;
      // Falls from the full colour sum at the lamp to 0 at its range; halfway out it is 0.75 /
      // 7.25, about a tenth. A spot's cone is not considered here.
      const float power = (l.color.r + l.color.g + l.color.b) * (1 - x * x) / (1 + 25 * x * x);
      strength.emplace_back(power, static_cast<int>(k));
    }
    const size_t n = std::min<size_t>(strength.size(), LightsPerBox);
    std::partial_sort(strength.begin(), strength.begin() + static_cast<long>(n), strength.end(),
                      [](const auto& a, const auto& b) { return a.first > b.first; });
    // Slots past n keep the -1 they were filled with when the box was made.
    for (size_t k = 0; k < n; ++k)
      boxes[i].lights[k] = static_cast<float>(strength[k].second);
  }
}

bool WorldScene::Visible(Vector3 lo, Vector3 hi) const {
  for (const auto& p : planes_) {
    // Picks the corner farthest along the plane's inward normal. If even that one is outside, the
    // whole box is; a box near an edge of the view may pass without being visible, which only
    // costs a draw.
    const float x = p[0] >= 0 ? hi.x : lo.x, y = p[1] >= 0 ? hi.y : lo.y,
                z = p[2] >= 0 ? hi.z : lo.z;
    if (p[0] * x + p[1] * y + p[2] * z + p[3] < 0) return false;
  }
  return true;
}

bool WorldScene::SphereVisible(Vector3 c, float radius) const {
  for (const auto& p : planes_) {
    // The planes are not unit length, so the value must be divided by the normal's length to
    // compare with a radius in metres.
    const float length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    if ((p[0] * c.x + p[1] * c.y + p[2] * c.z + p[3]) / length < -radius) return false;
  }
  return true;
}

// The camera's own avatar, when the camera rides on one: its body is not drawn for its own
// eyes.
const GameObject* WorldScene::Rider(const Camera& camera) {
  // A controller without a character falls through to the camera's own hierarchy.
  if (auto* controller = camera.gameObject().GetComponent<character::CameraController>())
    if (GameObject* character = controller->character.Get()) return &RootOf(*character);
  const GameObject* root = &RootOf(camera.gameObject());
  return root == &camera.gameObject() ? nullptr : root;
}

void WorldScene::GatherBoxes(App& app) {
  std::vector<float> opaqueDepth, seeDepth;
  opaqueBounds_.clear();
  seeBounds_.clear();
  for (const Renderer* r : app.FindObjectsOfType<Renderer>()) {
    if (!r->enabled()) continue;
    ++stats_.renderers;
    // The rider's boxes count as renderers but not as drawn.
    if (rider_ && &RootOf(r->gameObject()) == rider_) continue;
    const Bounds b = r->bounds();
    if (!Visible(b.Min(), b.Max())) continue;
    ++stats_.drawn;
    BoxInstance box = Instance(*r);
    const float depth = Vector3::Dot(b.center - eye_, forward_);
    if (box.color[3] < 0.999f) {
      transparent_.push_back(box);
      seeBounds_.push_back(b);
      seeDepth.push_back(depth);
    } else {
      opaque_.push_back(box);
      opaqueBounds_.push_back(b);
      opaqueDepth.push_back(depth);
    }
  }
  // Nearest first lets the depth test throw away hidden pixels early; see-through boxes
  // blend farthest first.
  auto sortBy = [](std::vector<BoxInstance>& boxes, std::vector<Bounds>& bounds,
                   const std::vector<float>& depth, bool nearFirst) {
    // Sorts indices rather than boxes, so that boxes and bounds are rearranged by the same order
    // while depth is still read by original index.
    std::vector<size_t> order(boxes.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
      return nearFirst ? depth[a] < depth[b] : depth[a] > depth[b];
    });
    std::vector<BoxInstance> sorted;
    std::vector<Bounds> sortedBounds;
    sorted.reserve(boxes.size());
    sortedBounds.reserve(boxes.size());
    for (size_t i : order) {
      sorted.push_back(boxes[i]);
      sortedBounds.push_back(bounds[i]);
    }
    boxes.swap(sorted);
    bounds.swap(sortedBounds);
  };
  sortBy(opaque_, opaqueBounds_, opaqueDepth, true);
  sortBy(transparent_, seeBounds_, seeDepth, false);
}

void WorldScene::GatherOutlines(App& app, float pixelAngle) {
  for (const Outline* o : app.FindObjectsOfType<Outline>()) {
    if (!o->enabled() || !o->highlighted()) continue;
    for (const Renderer* r : o->gameObject().GetComponentsInChildren<Renderer>()) {
      if (!r->enabled()) continue;
      const Bounds b = r->bounds();
      if (!Visible(b.Min(), b.Max())) continue;
      // outlineWidth pixels at the box's distance, on every side.
      const float distance = std::max(0.3f, Vector3::Distance(b.center, eye_));
      // With outlineWidth 3, pixelAngle 0.001 and distance 5 the box grows by 0.03 m, that is
      // 0.015 m or 3 pixels on each side.
      const float grow = 2 * o->outlineWidth * pixelAngle * distance;
      BoxInstance box = Instance(*r, {grow, grow, grow});
      const Color c = o->outlineColor;
      const float rgb[4] = {c.r, c.g, c.b, 1};
      std::copy(rgb, rgb + 4, box.color);
      std::copy(rgb, rgb + 4, box.emission);
      outlines_.push_back(box);
    }
  }
}

void WorldScene::GatherParticles(App& app, double time) {
  for (const ParticleSystem* p : app.FindObjectsOfType<ParticleSystem>()) {
    if (!p->enabled() || !p->isPlaying()) continue;
    const Vector3 at = p->transform().position();
    if (!SphereVisible(at, 1.5f)) continue;
    for (int i = 0; i < ParticlesPerSystem; ++i) {
      // Each speck rises and drifts for its own share of a second, then starts over.
      const float life = std::fmod(static_cast<float>(time) * 0.7f + Hash(i, 1), 1.0f);
      const Vector3 offset{(Hash(i, 2) - 0.5f) * (0.3f + life), life * 1.2f,
                           (Hash(i, 3) - 0.5f) * (0.3f + life)};
      BoxInstance b{};
      const float s = 0.05f * (1 - life * 0.7f);
      SetRows(b, {s, 0, 0}, {0, s, 0}, {0, 0, s}, at + offset);
      const Color c = p->startColor;
      const float fade = 1 - life;
      const float rgb[4] = {c.r, c.g, c.b, c.a * fade};
      std::copy(rgb, rgb + 4, b.color);
      std::copy(rgb, rgb + 3, b.emission);
      std::fill(b.lights, b.lights + LightsPerBox, -1.0f);
      transparent_.push_back(b);
      // Keeps the bounds paired with the boxes, so ChooseLights can light the specks too.
      seeBounds_.push_back(Bounds(at + offset, {s, s, s}));
    }
  }
}

// The shadow map covers the cone (a little wider, so its soft edge falls inside) out to
// the lamp's range.
void WorldScene::ChooseShadowLight() {
  for (size_t i = 0; i < lights_.size(); ++i) {
    const LightInstance& l = lights_[i];
    // lights_ is sorted nearest first and shadows is set for spots only, so the first match is the
    // nearest shadow-casting spot.
    if (!l.shadows) continue;
    shadowLight_ = static_cast<int>(i);
    const Vector3 forward = l.direction.Normalized();
    // Up crossed with a nearly vertical direction would give a vector close to zero, so another
    // axis takes its place.
    const Vector3 across = std::abs(forward.y) > 0.99f ? Vector3::Forward() : Vector3::Up();
    const Vector3 right = Vector3::Cross(across, forward).Normalized();
    const Vector3 up = Vector3::Cross(forward, right);
    // acos gives half the cone in radians; doubled, turned into degrees and widened by a tenth, a
    // 60 degree spot gets 66. The cap stays below 180, where the tangent in Perspective breaks
    // down.
    const float fov = std::min(
        170.0f, 2 * std::acos(std::clamp(l.cosOuter, -1.0f, 1.0f)) / mathf::Deg2Rad * 1.1f);
    shadowViewProjection_ = Multiply(Perspective(fov, 1, 0.05f, std::max(0.1f, l.range)),
                                     ViewMatrix(l.position, right, up, forward));
    return;
  }
}

void WorldScene::GatherLights(App& app) {
  std::vector<std::pair<float, LightInstance>> found;
  for (const Light* l : app.FindObjectsOfType<Light>()) {
    if (!l->enabled() || l->intensity <= 0) continue;
    ++stats_.lights;
    if (l->type == LightType::Directional) continue;  // the levels are indoors and dark
    const Vector3 at = l->transform().position();
    const float distance = Vector3::Distance(at, eye_);
    // Skips a lamp whose reach ends beyond the fog, or whose sphere of light misses the view; a
    // lamp behind the camera stays if its light reaches into view.
    if (distance - l->range > FogEnd || !SphereVisible(at, l->range)) continue;
    LightInstance li;
    li.position = at;
    li.range = l->range;
    li.color = {l->color.r * l->intensity, l->color.g * l->intensity, l->color.b * l->intensity, 1};
    if (l->type == LightType::Spot) {
      li.direction = l->transform().forward();
      // spotAngle is the full angle: 60 degrees gives a cosOuter of cos 30, about 0.866, and a
      // cosInner of cos 22.5, about 0.924.
      const float half = std::clamp(l->spotAngle, 1.0f, 179.0f) * 0.5f * mathf::Deg2Rad;
      li.cosOuter = std::cos(half);
      li.cosInner = std::cos(half * 0.75f);
      li.shadows = l->shadows;
    }
    found.emplace_back(distance, li);
  }
  std::sort(found.begin(), found.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  // Past MaxLights the farthest lamps are dropped. The order is final from here on, as boxes and
  // the shadow choice refer to lamps by index.
  for (size_t i = 0; i < found.size() && i < MaxLights; ++i)
    lights_.push_back(found[i].second);
  stats_.lightsUsed = static_cast<int>(lights_.size());
}

}  // namespace egress::client
