#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/ui/Rect.h"

namespace egress::client {

// A frame as read back from the window: RGB pixels, rows from the top.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;

  // Brightness 0..255 (Rec. 601 luma) of one pixel; x from the left, y from the top.
  float Luma(int x, int y) const;
  // Mean brightness over a rectangle in screen points (pixels from the lower left, y up),
  // clipped to the picture.
  float MeanLuma(const ui::Rect& rect) const;
  // Share of the pixels in a rectangle (as above) brighter than a threshold.
  float BrightShare(const ui::Rect& rect, float threshold) const;
  // Mean brightness difference to another picture of the same size over a rectangle (as
  // above); 255 for pictures of different sizes.
  float MeanDifference(const Picture& other, const ui::Rect& rect) const;
};

// The frame just drawn into the window's back buffer (call before swapping).
Picture ReadFrame(int width, int height);
bool WritePng(const Picture& picture, const std::filesystem::path& file, std::string& error);

}  // namespace egress::client
