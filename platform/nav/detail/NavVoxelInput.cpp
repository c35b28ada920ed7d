/*
 * Turns boxes and loose triangles into marked triangles once, in the constructor, and then adds
 * them to as many Recast heightfields as asked. Triangle t has its corners from vertices_[9t] on
 * and its mark at areas_[t]; a shape names a run of such triangles, their ground rectangle and,
 * for a tall box, the solid to fill. The constructor sorts the shapes by their tops, and Rasterise
 * relies on that order, adding a box's triangles first and its filled columns after.
 */
#include "platform/nav/detail/NavVoxelInput.h"

#include <algorithm>
#include <cmath>

#include "platform/math/Mathf.h"

namespace egress::nav::detail {

namespace {

// Corner i of a box has bit 0 set for +x, bit 1 for +y, bit 2 for +z; each face lists its
// corners around its rim.
constexpr int Faces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1},
                             {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};

// Where a vertical line through (x, z) enters and leaves a box; false when it misses it.
bool ColumnThroughBox(Vector3 center, Vector3 half, Quaternion inverse, float x, float z,
                      float& yLow, float& yHigh) {
  // The line starts at world height 0 and rises one unit per unit of t, so t is the world height
  // itself. An unrotated box centred at y = 2 with half height 1 gives o[1] = -2 and d[1] = 1,
  // hence 1 to 3.
  Vector3 origin = inverse * Vector3{x - center.x, -center.y, z - center.z};
  Vector3 dir = inverse * Vector3::Up();
  float tMin = -1e30f, tMax = 1e30f;
  const float o[3] = {origin.x, origin.y, origin.z}, d[3] = {dir.x, dir.y, dir.z};
  const float h[3] = {half.x, half.y, half.z};
  for (int i = 0; i < 3; ++i) {
    // Parallel to this pair of faces: the division would blow up, and the line either runs between
    // them all the way or misses the box.
    if (std::abs(d[i]) < 1e-7f) {
      if (std::abs(o[i]) > h[i]) return false;
      continue;
    }
    float t0 = (-h[i] - o[i]) / d[i], t1 = (h[i] - o[i]) / d[i];
    if (t0 > t1) std::swap(t0, t1);
    tMin = std::max(tMin, t0);
    tMax = std::min(tMax, t1);
    if (tMin > tMax) return false;
  }
  yLow = tMin;
  yHigh = tMax;
  return true;
}

}  // namespace

VoxelInput::VoxelInput(const NavGeometryBuilder& geometry, const NavSettings& settings)
    : walkableCos_(std::cos(settings.agentMaxSlope * mathf::Deg2Rad)) {
  vertices_.reserve((geometry.boxes().size() * 12 + geometry.triangleVertices().size() / 3) * 9);
  for (const NavBox& box : geometry.boxes()) {
    // Only a box taller than half an agent could hide a gap an agent fits in.
    Vector3 up = box.rotation.Inverse() * Vector3::Up();
    // The box's vertical extent in the world: a 4 x 0.2 x 1 box turned 90° about z has up along
    // its x axis and so a height of 4, not 0.2.
    float height =
        std::abs(up.x) * box.size.x + std::abs(up.y) * box.size.y + std::abs(up.z) * box.size.z;
    AddBox(box, height > settings.agentHeight * 0.5f);
  }
  const auto& t = geometry.triangleVertices();
  // One or two vertices left over at the end are ignored.
  for (size_t i = 0; i + 2 < t.size(); i += 3) {
    int first = static_cast<int>(areas_.size());
    AddTriangle(t[i], t[i + 1], t[i + 2], true, Vector3::Up());
    Vector3 lo = Vector3::Min(t[i], Vector3::Min(t[i + 1], t[i + 2]));
    Vector3 hi = Vector3::Max(t[i], Vector3::Max(t[i + 1], t[i + 2]));
    shapes_.push_back({lo.x, lo.z, hi.x, hi.z, hi.y, first, 1, -1});
  }
  // Shapes move but their triangles do not, so firstTriangle stays right. Equal tops keep the
  // order they were gathered in.
  std::stable_sort(shapes_.begin(), shapes_.end(),
                   [](const Shape& a, const Shape& b) { return a.top < b.top; });
}

void VoxelInput::AddBox(const NavBox& box, bool fill) {
  Vector3 half = box.size * 0.5f;
  Vector3 corners[8];
  Vector3 lo = box.center, hi = box.center;
  for (int i = 0; i < 8; ++i) {
    Vector3 local{(i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y,
                  (i & 4) ? half.z : -half.z};
    corners[i] = box.center + box.rotation * local;
    lo = Vector3::Min(lo, corners[i]);
    hi = Vector3::Max(hi, corners[i]);
  }
  int first = static_cast<int>(areas_.size());
  for (const auto& face : Faces) {
    Vector3 a = corners[face[0]], b = corners[face[1]], c = corners[face[2]], d = corners[face[3]];
    // Points from the box's middle to the face's, so AddTriangle can turn the normal outwards
    // whatever the winding in Faces.
    Vector3 outward = (a + b + c + d) * 0.25f - box.center;
    AddTriangle(a, b, c, false, outward);
    AddTriangle(a, c, d, false, outward);
  }
  int solid = -1;
  if (fill) {
    solid = static_cast<int>(solids_.size());
    solids_.push_back({box.center, half, box.rotation.Inverse()});
  }
  shapes_.push_back({lo.x, lo.z, hi.x, hi.z, hi.y, first, 12, solid});
}

void VoxelInput::AddTriangle(Vector3 a, Vector3 b, Vector3 c, bool twoSided, Vector3 outward) {
  Vector3 n = Vector3::Cross(b - a, c - a);
  if (!twoSided && Vector3::Dot(n, outward) < 0) n = -n;
  float length = n.Magnitude();
  float up = twoSided ? std::abs(n.y) : n.y;
  // n.y / length is the cosine of the slope, compared here without dividing: at a limit of 45°
  // (0.707) a 30° slope (0.866) passes. A triangle without area is not walkable, but like a steep
  // one it is still stored and rasterised.
  bool walkable = length > 0 && up > walkableCos_ * length;
  for (Vector3 v : {a, b, c})
    vertices_.insert(vertices_.end(), {v.x, v.y, v.z});
  areas_.push_back(walkable ? RC_WALKABLE_AREA : RC_NULL_AREA);
}

bool VoxelInput::Touches(const float* bmin, const float* bmax) const {
  return std::any_of(shapes_.begin(), shapes_.end(), [&](const Shape& s) {
    return s.minX <= bmax[0] && s.maxX >= bmin[0] && s.minZ <= bmax[2] && s.maxZ >= bmin[2];
  });
}

bool VoxelInput::Rasterise(rcContext& ctx, rcHeightfield& hf, int flagMergeThreshold) const {
  for (const Shape& s : shapes_) {
    if (s.minX > hf.bmax[0] || s.maxX < hf.bmin[0] || s.minZ > hf.bmax[2] || s.maxZ < hf.bmin[2])
      continue;
    for (int t = s.firstTriangle; t < s.firstTriangle + s.triangleCount; ++t) {
      const float* v = &vertices_[static_cast<size_t>(t) * 9];
      // A failure leaves the heightfield partly filled.
      if (!rcRasterizeTriangle(&ctx, v, v + 3, v + 6, areas_[static_cast<size_t>(t)], hf,
                               flagMergeThreshold))
        return false;
    }
    if (s.solid >= 0)
      FillColumns(ctx, hf, s, solids_[static_cast<size_t>(s.solid)], flagMergeThreshold);
  }
  return true;
}

void VoxelInput::FillColumns(rcContext& ctx, rcHeightfield& hf, const Shape& shape,
                             const Solid& solid, int flagMergeThreshold) const {
  const float cs = hf.cs, ich = 1.0f / hf.ch, top = hf.bmax[1] - hf.bmin[1];
  // The rectangle of a turned box covers columns the box misses; ColumnThroughBox drops those by
  // their centre. With cs = 0.2, a box from 1.05 to 1.5 past the edge gives columns 5 to 7.
  int x0 = std::max(0, static_cast<int>(std::floor((shape.minX - hf.bmin[0]) / cs)));
  int x1 = std::min(hf.width - 1, static_cast<int>(std::floor((shape.maxX - hf.bmin[0]) / cs)));
  int z0 = std::max(0, static_cast<int>(std::floor((shape.minZ - hf.bmin[2]) / cs)));
  int z1 = std::min(hf.height - 1, static_cast<int>(std::floor((shape.maxZ - hf.bmin[2]) / cs)));
  for (int z = z0; z <= z1; ++z) {
    float cz = hf.bmin[2] + (static_cast<float>(z) + 0.5f) * cs;
    for (int x = x0; x <= x1; ++x) {
      float cx = hf.bmin[0] + (static_cast<float>(x) + 0.5f) * cs;
      float yLow, yHigh;
      if (!ColumnThroughBox(solid.center, solid.half, solid.inverse, cx, cz, yLow, yHigh)) continue;
      yLow -= hf.bmin[1];
      yHigh -= hf.bmin[1];
      if (yHigh < 0 || yLow > top) continue;
      // Quantised as the triangle voxeliser does, so the filled column meets the top face.
      int low = std::clamp(static_cast<int>(std::floor(std::max(yLow, 0.0f) * ich)), 0,
                           RC_SPAN_MAX_HEIGHT);
      // Rounded outwards and at least one step high: with ch = 0.1, a column from 0.25 to 0.61
      // becomes 2 to 7.
      int high = std::clamp(static_cast<int>(std::ceil(std::min(yHigh, top) * ich)), low + 1,
                            RC_SPAN_MAX_HEIGHT);
      // The null area does not wipe the top face's mark: where the two tops lie within
      // flagMergeThreshold, Recast keeps the higher area code of the spans it merges.
      rcAddSpan(&ctx, hf, x, z, static_cast<unsigned short>(low), static_cast<unsigned short>(high),
                RC_NULL_AREA, flagMergeThreshold);
    }
  }
}

}  // namespace egress::nav::detail
