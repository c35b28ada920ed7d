#pragma once

#include <string>
#include <vector>

#include "platform/math/Bounds.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"

namespace egress {
class Transform;
}

namespace egress::nav {

// A solid box in world space. Its upward faces are walked on when they are flat enough;
// its sides and inside block.
struct NavBox {
  Vector3 center;
  Vector3 size;  // full size along the box's own axes, metres
  Quaternion rotation;
};

// The walkable geometry of a scene, gathered before the nav mesh is built: solid boxes
// and loose triangles (one-sided surfaces such as a ramp or a terrain piece; each counts
// with its upward side, whatever its winding). World space throughout.
class NavGeometryBuilder {
 public:
  void AddBox(Vector3 center, Vector3 size, Quaternion rotation = Quaternion::Identity());
  // A box given in an object's local space (a collider's center and size), placed with the
  // object's world position, rotation and scale.
  void AddBox(const Transform& transform, Vector3 localCenter, Vector3 localSize);
  void AddTriangle(Vector3 a, Vector3 b, Vector3 c);
  // Triangles as indices into vertices, three per triangle.
  void AddTriangles(const std::vector<Vector3>& vertices, const std::vector<int>& indices);

  // A gate: the ground under it gets polygons of its own, whose passage can be switched
  // on and off after the build (a door's opening). Its index is its number.
  int AddGate(Vector3 center, Vector3 size, Quaternion rotation = Quaternion::Identity());
  int AddGate(const Transform& transform, Vector3 localCenter, Vector3 localSize);

  const std::vector<NavBox>& boxes() const { return boxes_; }
  const std::vector<NavBox>& gates() const { return gates_; }
  const std::vector<Vector3>& triangleVertices() const { return triangles_; }  // 3 per triangle
  bool empty() const { return boxes_.empty() && triangles_.empty(); }
  void Clear();

  // The world box around everything added.
  Bounds WorldBounds() const;
  // The first thing wrong with the input ("box 3: size must be positive and finite"), or "".
  std::string Validate() const;

 private:
  std::vector<NavBox> boxes_;
  std::vector<NavBox> gates_;
  std::vector<Vector3> triangles_;
  std::vector<std::string> problems_;  // from AddTriangles (bad indices)
};

// Implemented by components that contribute to the nav mesh (colliders, level pieces).
// The default gatherer of NavigationWorld asks every enabled one on an active object
// marked static when a scene loads.
class NavGeometry {
 public:
  virtual ~NavGeometry() = default;
  virtual void AppendNavGeometry(NavGeometryBuilder& builder) const = 0;
};

}  // namespace egress::nav
