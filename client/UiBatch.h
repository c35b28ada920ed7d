#pragma once

#include <string>

#include "client/GlProgram.h"
#include "client/UiMesh.h"

namespace egress::client {

class FontAtlas;

// Draws a UiMesh over the world with OpenGL: one texture (the font atlas), one call,
// blended, in screen pixels.
class UiBatch {
 public:
  UiBatch() = default;
  ~UiBatch();
  UiBatch(const UiBatch&) = delete;
  UiBatch& operator=(const UiBatch&) = delete;

  bool Init(const FontAtlas& font, std::string& error);
  void Draw(const UiMesh& mesh, Vector2 screen);

 private:
  GlProgram program_;
  unsigned vao_ = 0, buffer_ = 0, texture_ = 0;
  size_t capacity_ = 0;
};

}  // namespace egress::client
