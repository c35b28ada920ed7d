/*
 * Draws shapes and text into an array of pixels stored row by row from the top, and writes it as a
 * PNG. Every shape reaches the pixels through Blend, either directly or by way of FillRect. Blend
 * ignores pixels outside the picture, so shapes may run over the edges.
 */
#include "platform/map/MapCanvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb/stb_easy_font.h>
#pragma GCC diagnostic pop

namespace egress::map {

namespace {
// The font's own line height, in font pixels.
constexpr int FontHeight = 12;
}  // namespace

// Sizes below 1 become 1, so the picture has at least one pixel. pixels_ is declared after both
// sizes and can rely on the clamped values.
MapCanvas::MapCanvas(int width, int height, Rgba background)
    : width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      pixels_(static_cast<size_t>(width_) * height_, background) {}

// Outside the picture this returns a default Rgba, opaque black, which looks the same as a black
// pixel.
Rgba MapCanvas::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
  return pixels_[static_cast<size_t>(y) * width_ + x];
}

void MapCanvas::Blend(int x, int y, Rgba c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_ || c.a == 0) return;
  Rgba& p = pixels_[static_cast<size_t>(y) * width_ + x];
  auto mix = [a = c.a](uint8_t under, uint8_t over) {
    // Adding 127 rounds to the nearest value instead of down. White over black at alpha 128 gives
    // (255 * 128 + 127) / 255 = 128.
    return static_cast<uint8_t>((over * a + under * (255 - a) + 127) / 255);
  };
  // A pixel that was drawn on ends up opaque, whatever alpha the background had.
  p = {mix(p.r, c.r), mix(p.g, c.g), mix(p.b, c.b), 255};
}

void MapCanvas::FillRect(int x0, int y0, int x1, int y1, Rgba color) {
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  // Clamping follows the swap. A rectangle wholly outside ends up with its start past its end,
  // such as x from 0 to -2, and the loops draw nothing.
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, width_ - 1);
  y1 = std::min(y1, height_ - 1);
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      Blend(x, y, color);
}

void MapCanvas::OutlineRect(int x0, int y0, int x1, int y1, Rgba color, int thickness) {
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  // The rows a band has beyond its first. For 0 to 9 and thickness 2, t is 1: the top takes rows 0
  // and 1, the bottom 8 and 9, the sides 2 to 7. The sides leave out the corners so that a
  // translucent colour is not blended there twice.
  int t = std::max(thickness, 1) - 1;
  FillRect(x0, y0, x1, std::min(y0 + t, y1), color);
  if (y1 - t > y0 + t) FillRect(x0, y1 - t, x1, y1, color);
  if (y1 - t - 1 >= y0 + t + 1) {
    FillRect(x0, y0 + t + 1, std::min(x0 + t, x1), y1 - t - 1, color);
    if (x1 - t > x0 + t) FillRect(x1 - t, y0 + t + 1, x1, y1 - t - 1, color);
  }
}

// Radius 0 draws one pixel, radius 2 draws 13, and a negative radius draws nothing.
void MapCanvas::FillDisc(int cx, int cy, int radius, Rgba color) {
  for (int y = -radius; y <= radius; ++y)
    for (int x = -radius; x <= radius; ++x)
      if (x * x + y * y <= radius * radius) Blend(cx + x, cy + y, color);
}

void MapCanvas::Line(int x0, int y0, int x1, int y1, Rgba color, int thickness) {
  // Stepping along the longer side moves at most one pixel on either axis, so the line has no
  // gaps.
  int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
  int half = std::max(thickness, 1) / 2;
  for (int i = 0; i <= steps; ++i) {
    // A line of no length has zero steps; this avoids dividing by zero and still draws its one
    // point.
    double t = steps == 0 ? 0 : static_cast<double>(i) / steps;
    int x = static_cast<int>(std::lround(x0 + (x1 - x0) * t));
    int y = static_cast<int>(std::lround(y0 + (y1 - y0) * t));
    if (half == 0)
      Blend(x, y, color);
    else
      FillRect(x - half, y - half, x + half, y + half, color);
  }
}

void MapCanvas::Text(int x, int y, std::string_view text, Rgba color, int scale) {
  // stb_easy_font takes a writable, null-terminated string, which a string_view does not promise.
  std::string copy(text);
  // Each quad is four vertices of (x, y, z, colour): 16 bytes.
  std::vector<char> buffer(copy.size() * 270 + 64);
  int quads = stb_easy_font_print(0, 0, copy.data(), nullptr, buffer.data(),
                                  static_cast<int>(buffer.size()));
  for (int q = 0; q < quads; ++q) {
    // The first vertex is one corner, the third the opposite one.
    float quad[10];
    // A quad is 4 x 16 = 64 bytes. The third vertex starts at float 8, so ten floats reach both
    // corners.
    std::memcpy(quad, buffer.data() + q * 64, sizeof quad);
    float qx0 = quad[0], qy0 = quad[1], qx1 = quad[8], qy1 = quad[9];
    // The far edge is exclusive in the font but included by FillRect, hence the - 1: a font pixel
    // from 0 to 1 at scale 2 fills pixels 0 and 1.
    FillRect(x + static_cast<int>(std::lround(qx0 * scale)),
             y + static_cast<int>(std::lround(qy0 * scale)),
             x + static_cast<int>(std::lround(qx1 * scale)) - 1,
             y + static_cast<int>(std::lround(qy1 * scale)) - 1, color);
  }
}

int MapCanvas::TextWidth(std::string_view text, int scale) {
  std::string copy(text);
  return stb_easy_font_width(copy.data()) * scale;
}

// The height of one line; line breaks in a text are not counted.
int MapCanvas::TextHeight(int scale) {
  return FontHeight * scale;
}

bool MapCanvas::WritePng(const std::filesystem::path& file, std::string& error) const {
  std::vector<uint8_t> bytes;
  bytes.reserve(pixels_.size() * 3);
  // Alpha is left out: the file has three bytes a pixel, so a row is width_ * 3 bytes.
  for (const Rgba& p : pixels_) {
    bytes.push_back(p.r);
    bytes.push_back(p.g);
    bytes.push_back(p.b);
  }
  std::string name = file.string();
  if (!stbi_write_png(name.c_str(), width_, height_, 3, bytes.data(), width_ * 3)) {
    error = "cannot write " + name;
    return false;
  }
  return true;
}

}  // namespace egress::map
