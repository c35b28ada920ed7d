#pragma once

namespace egress {

// Critically damped smoothing toward a target: a spring that is just stiff enough to
// reach the target without ever swinging past it. The state is the current value and its
// velocity; each call moves both by one time step.
//
// The spring's natural frequency is 2 / smoothTime, so after smoothTime seconds a value
// that started at rest has covered about 60 % of the distance, after 2.3 x smoothTime 90 %.
// The decay factor exp(-x) is evaluated with a rational approximation that is accurate
// for small steps and stays in (0, 1] for any step, so a long frame cannot make it unstable.
struct DampState {
  float value = 0;
  float velocity = 0;  // units per second
};

// One step of deltaTime seconds toward target; smoothTime in seconds (raised to 0.0001).
// A step never carries the value beyond the target.
DampState SmoothDamp(DampState state, float target, float smoothTime, float deltaTime);

}  // namespace egress
