/*
 * Reads the drawn frame back from OpenGL, measures its brightness and saves it as a PNG. ReadFrame
 * stores rows from the top, while the rectangles to measure count y from the bottom, so the
 * measures share Clip to turn one into the other and then walk the pixels through Luma. WritePng
 * copies the pixels into a map canvas, which writes the file.
 */
#include "client/Screenshot.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#include "platform/map/MapCanvas.h"

namespace egress::client {

namespace {

struct PixelBox {
  int x0, y0, x1, y1;  // from the top left, x1 and y1 excluded
};

// Flips y and rounds outwards, so a partly covered pixel counts whole: in a picture 100 high, y 10
// to 30 becomes rows 70 to 90. A rectangle outside the picture ends at or before its start, and
// the callers' loops then run zero times.
PixelBox Clip(const Picture& p, const ui::Rect& r) {
  const int x0 = std::max(0, static_cast<int>(std::floor(r.min.x)));
  const int x1 = std::min(p.width, static_cast<int>(std::ceil(r.max().x)));
  const int y0 = std::max(0, p.height - static_cast<int>(std::ceil(r.max().y)));
  const int y1 = std::min(p.height, p.height - static_cast<int>(std::floor(r.min.y)));
  return {x0, y0, x1, y1};
}

}  // namespace

float Picture::Luma(int x, int y) const {
  const size_t i =
      (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
  return 0.299f * rgb[i] + 0.587f * rgb[i + 1] + 0.114f * rgb[i + 2];
}

float Picture::MeanLuma(const ui::Rect& rect) const {
  const PixelBox b = Clip(*this, rect);
  double sum = 0;
  long n = 0;
  for (int y = b.y0; y < b.y1; ++y)
    for (int x = b.x0; x < b.x1; ++x, ++n)
      sum += Luma(x, y);
  // With no pixel left after clipping the mean is 0, not a division by zero.
  return n ? static_cast<float>(sum / static_cast<double>(n)) : 0;
}

float Picture::BrightShare(const ui::Rect& rect, float threshold) const {
  const PixelBox b = Clip(*this, rect);
  long bright = 0, n = 0;
  for (int y = b.y0; y < b.y1; ++y)
    for (int x = b.x0; x < b.x1; ++x, ++n)
      bright += Luma(x, y) > threshold ? 1 : 0;
  return n ? static_cast<float>(bright) / static_cast<float>(n) : 0;
}

float Picture::MeanDifference(const Picture& other, const ui::Rect& rect) const {
  // One clipped box indexes both pictures below, so their sizes must match.
  if (other.width != width || other.height != height) return 255;
  const PixelBox b = Clip(*this, rect);
  double sum = 0;
  long n = 0;
  for (int y = b.y0; y < b.y1; ++y)
    for (int x = b.x0; x < b.x1; ++x, ++n)
      sum += std::fabs(Luma(x, y) - other.Luma(x, y));
  return n ? static_cast<float>(sum / static_cast<double>(n)) : 0;
}

Picture ReadFrame(int width, int height) {
  Picture p;
  p.width = width;
  p.height = height;
  std::vector<uint8_t> rows(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
  // Rows must come without padding: at GL's default alignment of 4, a width of 5 would take 16
  // bytes a row instead of 15 and overrun the vector.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
  // GL's rows start at the bottom.
  p.rgb.resize(rows.size());
  const size_t stride = static_cast<size_t>(width) * 3;
  for (int y = 0; y < height; ++y)
    std::copy_n(rows.begin() + static_cast<long>(stride * static_cast<size_t>(height - 1 - y)),
                stride, p.rgb.begin() + static_cast<long>(stride * static_cast<size_t>(y)));
  return p;
}

bool WritePng(const Picture& picture, const std::filesystem::path& file, std::string& error) {
  map::MapCanvas canvas(picture.width, picture.height, {0, 0, 0, 255});
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      const size_t i =
          (static_cast<size_t>(y) * static_cast<size_t>(picture.width) + static_cast<size_t>(x)) *
          3;
      canvas.Blend(x, y, {picture.rgb[i], picture.rgb[i + 1], picture.rgb[i + 2], 255});
    }
  return canvas.WritePng(file, error);
}

}  // namespace egress::client
