#pragma once

#include <string>
#include <vector>

#include "client/GlProgram.h"
#include "client/WorldScene.h"

namespace egress::client {

// Draws a gathered frame of the world with OpenGL: all boxes of a kind in one instanced
// call over one unit cube (those the flashlight reaches apart, by the program that reads
// its shadows), lit per pixel by the frame's lamps (point and spot), a dark
// ambient term and squared-exponential fog; see-through boxes blended after the opaque
// ones; outlines as the back faces of slightly grown boxes in a flat colour. The
// flashlight casts shadows: the opaque boxes are first drawn from it into a depth map.
class WorldRenderer {
 public:
  WorldRenderer() = default;
  ~WorldRenderer();
  WorldRenderer(const WorldRenderer&) = delete;
  WorldRenderer& operator=(const WorldRenderer&) = delete;

  // Needs the window's context current; false with the reason.
  bool Init(std::string& error);
  void Draw(const WorldScene& scene);

 private:
  void DrawBoxes(const std::vector<BoxInstance>& boxes);
  void SetFrame(const GlProgram& program, const WorldScene& scene);
  void SplitByShadow(const WorldScene& scene);
  bool InitShadowMap(std::string& error);
  void DrawShadowMap(const WorldScene& scene);

  GlProgram lit_, litShadowed_, flat_, depth_;
  std::vector<BoxInstance> shadowed_, unshadowed_;
  unsigned vao_ = 0, cube_ = 0, instances_ = 0;
  unsigned shadowMap_ = 0, shadowFramebuffer_ = 0;
  size_t capacity_ = 0;
};

}  // namespace egress::client
