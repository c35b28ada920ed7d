#include <gtest/gtest.h>

#include "apps/egress-levelcheck/BoxOverlap.h"

namespace egress::levelcheck {
namespace {

struct Case {
  const char* what;
  OrientedBox a, b;
  bool overlap;
};

OrientedBox Box(Vector3 center, Vector3 half, float yaw = 0, float pitch = 0) {
  return OrientedBox::Make(center, Quaternion::Euler(pitch, yaw, 0), half);
}

// A 1 m cube at the origin against boxes near it: apart, touching, barely in, turned so
// that only a corner reaches in, and turned so that the corner just misses; the misses of
// the turned cases are the ones a test of axis-aligned bounds gets wrong.
TEST(BoxOverlap, SeparatingAxesDecideTheCases) {
  const OrientedBox cube = Box({0, 0, 0}, {0.5f, 0.5f, 0.5f});
  const Case cases[] = {
      {"apart along x", cube, Box({1.2f, 0, 0}, {0.5f, 0.5f, 0.5f}), false},
      {"faces touching", cube, Box({1.0f, 0, 0}, {0.5f, 0.5f, 0.5f}), false},
      {"half a millimetre in", cube, Box({0.9995f, 0, 0}, {0.5f, 0.5f, 0.5f}), false},
      {"a centimetre in", cube, Box({0.99f, 0, 0}, {0.5f, 0.5f, 0.5f}), true},
      {"inside", cube, Box({0.1f, 0.1f, 0}, {0.1f, 0.1f, 0.1f}), true},
      {"a thin wall through it", cube, Box({0, 0, 0}, {5, 2, 0.1f}), true},
      // Turned 45 degrees, its corner reaches 0.707 m from its centre.
      {"turned corner in", cube, Box({1.15f, 0, 0}, {0.5f, 0.5f, 0.5f}, 45), true},
      {"turned corner out", cube, Box({1.25f, 0, 0}, {0.5f, 0.5f, 0.5f}, 45), false},
      // A slab turned 45 degrees whose bounds overlap the cube while it passes 0.09 m beside
      // the cube's vertical edge, and the same slab moved across that edge.
      {"turned slab past an edge", cube, Box({0.6f, 0, 0.6f}, {1, 0.5f, 0.05f}, 45), false},
      {"turned slab across an edge", cube, Box({0.45f, 0, 0.45f}, {1, 0.5f, 0.05f}, 45), true},
      {"tilted above", cube, Box({0, 1.3f, 0}, {0.5f, 0.1f, 0.5f}, 0, 20), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BoxesOverlap(c.a, c.b), c.overlap) << c.what;
    EXPECT_EQ(BoxesOverlap(c.b, c.a), c.overlap) << c.what << " (swapped)";
  }
}

TEST(BoxOverlap, BoundsMakeAnUnturnedBox) {
  OrientedBox box = OrientedBox::FromBounds(Bounds({1, 2, 3}, {2, 4, 6}));
  EXPECT_TRUE(BoxesOverlap(box, Box({1, 2, 5.5f}, {0.5f, 0.5f, 0.5f})));
  EXPECT_FALSE(BoxesOverlap(box, Box({1, 2, 6.6f}, {0.5f, 0.5f, 0.5f})));
}

}  // namespace
}  // namespace egress::levelcheck
