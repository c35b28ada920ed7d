#pragma once

#include <vector>

#include "platform/math/Color.h"
#include "platform/math/Vector3.h"
#include "platform/ui/Rect.h"

namespace egress::client {

struct UiVertex {
  float x, y;  // screen pixels, y up
  float u, v;  // in the font atlas
  float r, g, b, a;
};

// The UI of one frame as triangles over the font atlas, in drawing order: flat shapes
// sample the atlas's white block, glyphs their own pictures. Built on the CPU, drawn in
// one call.
class UiMesh {
 public:
  UiMesh(float whiteU, float whiteV) : whiteU_(whiteU), whiteV_(whiteV) {}

  void Clear() { vertices_.clear(); }
  void Quad(const ui::Rect& r, Color c);
  void Quad(const ui::Rect& r, float u0, float v0, float u1, float v1, Color c);
  // A ring or a disc (inner 0) around a centre, in segments.
  void Ring(Vector2 centre, float outer, float inner, Color c, int segments = 32);
  // A pie from the top clockwise, `fraction` of the whole turn (radial fills).
  void Pie(Vector2 centre, float radius, float fraction, Color c, int segments = 32);
  // A stroke `width` pixels wide from one point to another.
  void Line(Vector2 from, Vector2 to, float width, Color c);
  // A rectangle's border, `width` pixels inside its edge.
  void Frame(const ui::Rect& r, float width, Color c);

  const std::vector<UiVertex>& vertices() const { return vertices_; }

 private:
  void Vertex(float x, float y, float u, float v, Color c) {
    vertices_.push_back({x, y, u, v, c.r, c.g, c.b, c.a});
  }
  float whiteU_, whiteV_;
  std::vector<UiVertex> vertices_;
};

}  // namespace egress::client
