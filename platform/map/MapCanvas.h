#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace egress::map {

struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 255;
};

// A picture drawn pixel by pixel for maps and diagrams: filled and outlined rectangles,
// discs, lines and small text, blended by their alpha over what is there, written as a
// PNG. Pixel (0, 0) is the top left corner; shapes are clipped at the edges.
class MapCanvas {
 public:
  MapCanvas(int width, int height, Rgba background);

  int width() const { return width_; }
  int height() const { return height_; }
  Rgba At(int x, int y) const;

  void Blend(int x, int y, Rgba color);
  // The rectangle from (x0, y0) to (x1, y1), both included, in any order.
  void FillRect(int x0, int y0, int x1, int y1, Rgba color);
  void OutlineRect(int x0, int y0, int x1, int y1, Rgba color, int thickness = 1);
  void FillDisc(int cx, int cy, int radius, Rgba color);
  void Line(int x0, int y0, int x1, int y1, Rgba color, int thickness = 1);
  // Text with its top left corner at (x, y), each font pixel `scale` pixels wide.
  void Text(int x, int y, std::string_view text, Rgba color, int scale = 2);
  // Pixel size of a text drawn with Text.
  static int TextWidth(std::string_view text, int scale = 2);
  static int TextHeight(int scale = 2);

  // False with the reason when the file cannot be written.
  bool WritePng(const std::filesystem::path& file, std::string& error) const;

 private:
  int width_, height_;
  std::vector<Rgba> pixels_;
};

}  // namespace egress::map
