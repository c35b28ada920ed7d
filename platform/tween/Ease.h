#pragma once

namespace egress {

// How a tween spends its duration: the share of the way covered at a share of the time.
enum class Ease { Linear, InSine, OutSine, InOutSine, InQuad, OutQuad, InOutQuad };

// t in [0, 1] to the share of the way: 0 at 0 and exactly 1 at 1.
float Evaluate(Ease ease, float t);

}  // namespace egress
