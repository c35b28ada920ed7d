/*
 * Collects boxes, gates and triangles in world space and checks them before a mesh is built from
 * them. Adding does not report failure to the caller: AddTriangles notes bad indices in problems_,
 * and Validate returns the first of those, or else the first bad shape it finds. Rotations are
 * normalised on the way in, while other values are judged only by Validate. Clear empties the
 * shapes and the problems together, so gate numbers start again from 0.
 */
#include "platform/nav/NavGeometry.h"

#include <cmath>

#include "platform/engine/Transform.h"

namespace egress::nav {

namespace {

bool Finite(Vector3 v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The eight corners of a box, for its world bounds.
void Corners(const NavBox& box, Vector3 out[8]) {
  Vector3 h = box.size * 0.5f;
  for (int i = 0; i < 8; ++i) {
    // Bits 0, 1 and 2 of i choose the signs of x, y and z: i = 5 gives (+x, -y, +z).
    Vector3 local{(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z};
    out[i] = box.center + box.rotation * local;
  }
}

}  // namespace

void NavGeometryBuilder::AddBox(Vector3 center, Vector3 size, Quaternion rotation) {
  boxes_.push_back({center, size, rotation.Normalized()});
}

namespace {
NavBox Placed(const Transform& transform, Vector3 localCenter, Vector3 localSize) {
  // A mirrored object has a negative scale; without the absolute values below, its size would be
  // negative and Validate would refuse it.
  Vector3 size = Vector3::Scale(localSize, transform.lossyScale());
  return {transform.TransformPoint(localCenter),
          {std::abs(size.x), std::abs(size.y), std::abs(size.z)},
          transform.rotation().Normalized()};
}
}  // namespace

void NavGeometryBuilder::AddBox(const Transform& transform, Vector3 localCenter,
                                Vector3 localSize) {
  boxes_.push_back(Placed(transform, localCenter, localSize));
}

// The returned number is the position in gates_, so entries must keep their order once handed out.
int NavGeometryBuilder::AddGate(Vector3 center, Vector3 size, Quaternion rotation) {
  gates_.push_back({center, size, rotation.Normalized()});
  return static_cast<int>(gates_.size()) - 1;
}

int NavGeometryBuilder::AddGate(const Transform& transform, Vector3 localCenter,
                                Vector3 localSize) {
  gates_.push_back(Placed(transform, localCenter, localSize));
  return static_cast<int>(gates_.size()) - 1;
}

void NavGeometryBuilder::AddTriangle(Vector3 a, Vector3 b, Vector3 c) {
  triangles_.insert(triangles_.end(), {a, b, c});
}

void NavGeometryBuilder::AddTriangles(const std::vector<Vector3>& vertices,
                                      const std::vector<int>& indices) {
  if (indices.size() % 3 != 0) {
    problems_.push_back("triangle list has " + std::to_string(indices.size()) +
                        " indices, not a multiple of 3");
    return;
  }
  // The whole list is checked before anything is copied, so a bad index leaves triangles_
  // untouched instead of holding part of a surface.
  for (size_t i = 0; i < indices.size(); ++i) {
    if (indices[i] < 0 || static_cast<size_t>(indices[i]) >= vertices.size()) {
      problems_.push_back("triangle index " + std::to_string(indices[i]) + " is outside the " +
                          std::to_string(vertices.size()) + " vertices");
      return;
    }
  }
  for (int index : indices)
    triangles_.push_back(vertices[static_cast<size_t>(index)]);
}

void NavGeometryBuilder::Clear() {
  boxes_.clear();
  gates_.clear();
  triangles_.clear();
  problems_.clear();
}

Bounds NavGeometryBuilder::WorldBounds() const {
  // With nothing added, both corners stay at the origin.
  bool first = true;
  Vector3 lo, hi;
  auto add = [&](Vector3 p) {
    lo = first ? p : Vector3::Min(lo, p);
    hi = first ? p : Vector3::Max(hi, p);
    first = false;
  };
  // Gates are left out, as they are in empty(): a scene of gates alone has no extent.
  for (const NavBox& box : boxes_) {
    Vector3 corners[8];
    Corners(box, corners);
    for (Vector3 c : corners)
      add(c);
  }
  for (Vector3 v : triangles_)
    add(v);
  return Bounds::FromMinMax(lo, hi);
}

namespace {
std::string BoxProblem(const NavBox& b, const std::string& name) {
  if (!Finite(b.center)) return name + ": center is not a finite point";
  // Finiteness needs its own test, since NaN <= 0 is false and would pass the others.
  if (!Finite(b.size) || b.size.x <= 0 || b.size.y <= 0 || b.size.z <= 0)
    return name + ": size must be positive and finite";
  const Quaternion& q = b.rotation;
  if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w))
    return name + ": rotation is not finite";
  return {};
}
}  // namespace

std::string NavGeometryBuilder::Validate() const {
  if (!problems_.empty()) return problems_.front();
  for (size_t i = 0; i < boxes_.size(); ++i)
    if (auto p = BoxProblem(boxes_[i], "box " + std::to_string(i)); !p.empty()) return p;
  for (size_t i = 0; i < gates_.size(); ++i)
    if (auto p = BoxProblem(gates_[i], "gate " + std::to_string(i)); !p.empty()) return p;
  // Corners are stored flat, three per triangle, so corner 7 belongs to triangle 2.
  for (size_t i = 0; i < triangles_.size(); ++i) {
    if (!Finite(triangles_[i]))
      return "triangle " + std::to_string(i / 3) + ": a corner is not a finite point";
  }
  return {};
}

}  // namespace egress::nav
