#pragma once

#include "platform/math/Vector3.h"

namespace egress::ui {

// An axis-aligned rectangle in canvas units (or screen pixels): min is the lower left
// corner, y grows upwards.
struct Rect {
  Vector2 min;
  Vector2 size;

  constexpr Vector2 max() const { return min + size; }
  constexpr Vector2 center() const { return min + size * 0.5f; }
  // Edges count as inside, so rectangles that touch share their border points.
  constexpr bool Contains(Vector2 p) const {
    return p.x >= min.x && p.y >= min.y && p.x <= min.x + size.x && p.y <= min.y + size.y;
  }
  constexpr bool operator==(const Rect&) const = default;
};

// Component-wise product, for anchors and pivots that are fractions of a size.
constexpr Vector2 Scale(Vector2 a, Vector2 b) {
  return {a.x * b.x, a.y * b.y};
}

}  // namespace egress::ui
