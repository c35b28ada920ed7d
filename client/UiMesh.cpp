/*
 * Turns flat shapes and textured rectangles into a list of coloured triangles, three vertices each
 * with no sharing. Shapes without a picture give every vertex the same atlas point, the white one
 * passed to the constructor, so text and shapes can go out in one draw. Vertices are appended in
 * call order, and later shapes therefore cover earlier ones. Shapes that would show nothing, such
 * as those with zero alpha, add no vertices.
 */
#include "client/UiMesh.h"

#include <cmath>

namespace egress::client {

namespace {
constexpr float Tau = 6.28318530718f;
}

void UiMesh::Quad(const ui::Rect& r, Color c) {
  Quad(r, whiteU_, whiteV_, whiteU_, whiteV_, c);
}

void UiMesh::Quad(const ui::Rect& r, float u0, float v0, float u1, float v1, Color c) {
  if (c.a <= 0 || r.size.x <= 0 || r.size.y <= 0) return;
  const float x0 = r.min.x, y0 = r.min.y, x1 = r.max().x, y1 = r.max().y;
  // v runs down the atlas while y runs up the screen.
  Vertex(x0, y0, u0, v1, c);
  Vertex(x1, y0, u1, v1, c);
  Vertex(x1, y1, u1, v0, c);
  Vertex(x0, y0, u0, v1, c);
  Vertex(x1, y1, u1, v0, c);
  Vertex(x0, y1, u0, v0, c);
}

// The offset to each side is the direction turned a quarter left and scaled to half the width:
// from (0, 0) to (10, 0) at width 4 it is (0, 2). The ends are cut square at the two points.
void UiMesh::Line(Vector2 from, Vector2 to, float width, Color c) {
  const Vector2 along = to - from;
  const float length = std::sqrt(along.x * along.x + along.y * along.y);
  if (c.a <= 0 || width <= 0 || length <= 0) return;
  const Vector2 side = Vector2{-along.y, along.x} * (width * 0.5f / length);
  const Vector2 a = from + side, b = to + side, d = from - side, e = to - side;
  Vertex(d.x, d.y, whiteU_, whiteV_, c);
  Vertex(e.x, e.y, whiteU_, whiteV_, c);
  Vertex(b.x, b.y, whiteU_, whiteV_, c);
  Vertex(d.x, d.y, whiteU_, whiteV_, c);
  Vertex(b.x, b.y, whiteU_, whiteV_, c);
  Vertex(a.x, a.y, whiteU_, whiteV_, c);
}

void UiMesh::Ring(Vector2 centre, float outer, float inner, Color c, int segments) {
  if (c.a <= 0 || outer <= 0) return;
  for (int i = 0; i < segments; ++i) {
    const float a0 = Tau * static_cast<float>(i) / static_cast<float>(segments);
    const float a1 = Tau * static_cast<float>(i + 1) / static_cast<float>(segments);
    const Vector2 d0{std::cos(a0), std::sin(a0)}, d1{std::cos(a1), std::sin(a1)};
    const Vector2 o0 = centre + d0 * outer, o1 = centre + d1 * outer;
    const Vector2 i0 = centre + d0 * inner, i1 = centre + d1 * inner;
    Vertex(i0.x, i0.y, whiteU_, whiteV_, c);
    Vertex(o0.x, o0.y, whiteU_, whiteV_, c);
    Vertex(o1.x, o1.y, whiteU_, whiteV_, c);
    // In a disc both inner points fall on the centre, so the second triangle would have no area. A
    // disc of 32 segments thus takes 96 vertices, a ring 192.
    if (inner <= 0) continue;
    Vertex(i0.x, i0.y, whiteU_, whiteV_, c);
    Vertex(o1.x, o1.y, whiteU_, whiteV_, c);
    Vertex(i1.x, i1.y, whiteU_, whiteV_, c);
  }
}

void UiMesh::Pie(Vector2 centre, float radius, float fraction, Color c, int segments) {
  if (c.a <= 0 || radius <= 0 || fraction <= 0) return;
  // The number of slices follows the fraction, which keeps the arc about equally smooth: of 32
  // segments, a quarter turn takes 8 and a tenth takes 4.
  const int n = std::max(1, static_cast<int>(std::ceil(static_cast<float>(segments) * fraction)));
  for (int i = 0; i < n; ++i) {
    // From twelve o'clock, clockwise.
    const float a0 = Tau * fraction * static_cast<float>(i) / static_cast<float>(n);
    const float a1 = Tau * fraction * static_cast<float>(i + 1) / static_cast<float>(n);
    // Sine for x and cosine for y make angle 0 point up and growing angles turn clockwise.
    const Vector2 p0 = centre + Vector2{std::sin(a0), std::cos(a0)} * radius;
    const Vector2 p1 = centre + Vector2{std::sin(a1), std::cos(a1)} * radius;
    Vertex(centre.x, centre.y, whiteU_, whiteV_, c);
    Vertex(p1.x, p1.y, whiteU_, whiteV_, c);
    Vertex(p0.x, p0.y, whiteU_, whiteV_, c);
  }
}

// The side bars stop short of the top and bottom ones, so a translucent colour isn't blended twice
// at the corners: a box 40 high with a border of 2 has sides 36 high.
void UiMesh::Frame(const ui::Rect& r, float w, Color c) {
  const Vector2 mx = r.max();
  Quad({r.min, {r.size.x, w}}, c);
  Quad({{r.min.x, mx.y - w}, {r.size.x, w}}, c);
  Quad({{r.min.x, r.min.y + w}, {w, r.size.y - 2 * w}}, c);
  Quad({{mx.x - w, r.min.y + w}, {w, r.size.y - 2 * w}}, c);
}

}  // namespace egress::client
