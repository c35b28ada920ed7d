/*
 * Provides a box stored as centre and half size, with its corners worked out when asked for, and a
 * ray.
 */
#pragma once

#include "platform/math/Vector3.h"

namespace egress {

// An axis-aligned box in world space.
struct Bounds {
  Vector3 center;
  Vector3 extents;  // half the size on each axis

  constexpr Bounds() = default;
  // Takes the full size, not the extents: size 2 gives extents 1.
  constexpr Bounds(Vector3 center_, Vector3 size) : center(center_), extents(size * 0.5f) {}
  static constexpr Bounds FromMinMax(Vector3 min, Vector3 max) {
    return Bounds((min + max) * 0.5f, max - min);
  }
  constexpr Vector3 Min() const { return center - extents; }
  constexpr Vector3 Max() const { return center + extents; }
  constexpr Vector3 Size() const { return extents * 2.0f; }
  constexpr bool Contains(Vector3 p) const {
    Vector3 lo = Min(), hi = Max();
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
  }
  // Grows the box just enough to hold p. On one axis, 0 to 2 with p at 4 becomes 0 to 4, so the
  // centre moves from 1 to 2.
  constexpr void Encapsulate(Vector3 p) {
    *this = FromMinMax(Vector3::Min(Min(), p), Vector3::Max(Max(), p));
  }
  // Boxes that only touch also count as intersecting.
  constexpr bool Intersects(const Bounds& o) const {
    Vector3 a0 = Min(), a1 = Max(), b0 = o.Min(), b1 = o.Max();
    return a0.x <= b1.x && a1.x >= b0.x && a0.y <= b1.y && a1.y >= b0.y && a0.z <= b1.z &&
           a1.z >= b0.z;
  }
};

// A half-line from origin along a unit direction.
struct Ray {
  Vector3 origin;
  Vector3 direction;
  constexpr Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace egress
