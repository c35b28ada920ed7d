/*
 * Turns a share of a tween's time into the share of the way covered, clamping the input so that
 * times outside 0 to 1 give the end values.
 */
#include "platform/tween/Ease.h"

#include <cmath>

#include "platform/math/Mathf.h"

namespace egress {

float Evaluate(Ease ease, float t) {
  t = mathf::Clamp01(t);
  if (t >= 1) return 1;  // the curves below land a rounding error short of 1
  const float halfPi = mathf::Pi * 0.5f;
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::InSine:
      return 1 - std::cos(t * halfPi);
    case Ease::OutSine:
      return std::sin(t * halfPi);
    case Ease::InOutSine:
      return 0.5f * (1 - std::cos(t * mathf::Pi));
    case Ease::InQuad:
      return t * t;
    case Ease::OutQuad:
      return t * (2 - t);
    case Ease::InOutQuad:
      // Two parabolas meeting at 0.5: t = 0.25 gives 0.125, t = 0.75 gives 0.875.
      return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
  }
  return t;
}

}  // namespace egress
