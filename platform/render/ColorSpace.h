#pragma once

#include "platform/math/Color.h"

namespace egress {

// Conversions between linear light and the gamma-encoded (sRGB) values of pictures and
// colour pickers; values above 1 (bright, HDR colours) follow the same curve.
float LinearToGammaSpace(float linear);
float GammaToLinearSpace(float gamma);

}  // namespace egress
