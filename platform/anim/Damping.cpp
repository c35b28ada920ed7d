#include "platform/anim/Damping.h"

#include <algorithm>

namespace egress {

DampState SmoothDamp(DampState state, float target, float smoothTime, float deltaTime) {
  if (deltaTime <= 0) return state;
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2.0f / smoothTime;
  float x = omega * deltaTime;
  // exp(-x) to within 0.1 % for x < 1, and never negative.
  float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  float offset = state.value - target;
  if (offset == 0) return {target, 0};  // any velocity left would carry it past the target
  float impulse = (state.velocity + omega * offset) * deltaTime;
  DampState next;
  next.velocity = (state.velocity - omega * impulse) * decay;
  next.value = target + (offset + impulse) * decay;
  // With a velocity left from an earlier target the spring could cross this one; stop on it.
  bool wasBelow = state.value < target;
  bool crossed = wasBelow ? next.value > target : next.value < target;
  if (crossed) {
    next.value = target;
    next.velocity = 0;
  }
  return next;
}

}  // namespace egress
