/*
 * Converts single channels with the piecewise sRGB curve, clamping negatives to 0.
 */
#include "platform/render/ColorSpace.h"

#include <cmath>

namespace egress {

float LinearToGammaSpace(float linear) {
  if (linear <= 0) return 0;
  // Both functions switch pieces at the same point: 12.92 * 0.0031308 is about 0.04045.
  if (linear <= 0.0031308f) return 12.92f * linear;
  return 1.055f * std::pow(linear, 1.0f / 2.4f) - 0.055f;
}

float GammaToLinearSpace(float gamma) {
  if (gamma <= 0) return 0;
  if (gamma <= 0.04045f) return gamma / 12.92f;
  return std::pow((gamma + 0.055f) / 1.055f, 2.4f);
}

}  // namespace egress
