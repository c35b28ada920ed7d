#pragma once

// Inside the navigation module only: gathered geometry prepared for Recast's voxeliser.

#include <recastnavigation/Recast.h>

#include <vector>

#include "platform/math/Quaternion.h"
#include "platform/nav/NavGeometry.h"
#include "platform/nav/NavSettings.h"

namespace egress::nav::detail {

// Boxes and loose triangles as triangles marked walkable or not by their slope. A box tall
// enough to hide a walkable gap inside it is also filled column by column, so that the
// floor under a thick wall or a pillar never becomes an island of walkable mesh. Shapes go
// to the voxeliser lowest top first: where a floor and a wall share a column, the floor's
// walkable mark then stays on the floor instead of moving up to the top of the wall.
class VoxelInput {
 public:
  VoxelInput(const NavGeometryBuilder& geometry, const NavSettings& settings);

  // Whether anything lies over the ground rectangle of [bmin, bmax].
  bool Touches(const float* bmin, const float* bmax) const;
  // Adds every shape over the heightfield's rectangle to it.
  bool Rasterise(rcContext& ctx, rcHeightfield& hf, int flagMergeThreshold) const;

 private:
  struct Shape {
    float minX, minZ, maxX, maxZ, top;
    int firstTriangle, triangleCount;
    int solid;  // index into solids_, or -1
  };
  struct Solid {
    Vector3 center, half;
    Quaternion inverse;
  };

  void AddBox(const NavBox& box, bool fill);
  void AddTriangle(Vector3 a, Vector3 b, Vector3 c, bool twoSided, Vector3 outward);
  void FillColumns(rcContext& ctx, rcHeightfield& hf, const Shape& shape, const Solid& solid,
                   int flagMergeThreshold) const;

  float walkableCos_;
  std::vector<float> vertices_;  // nine floats per triangle
  std::vector<unsigned char> areas_;
  std::vector<Shape> shapes_;
  std::vector<Solid> solids_;
};

}  // namespace egress::nav::detail
