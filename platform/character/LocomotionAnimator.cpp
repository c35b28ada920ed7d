/*
 * Derives the animation speed from how far the transform moved since the last frame, so it needs
 * no input or velocity from whatever moves the body.
 */
#include "platform/character/LocomotionAnimator.h"

#include <algorithm>
#include <cmath>

#include "platform/anim/Animator.h"
#include "platform/engine/App.h"
#include "platform/engine/ComponentRegistry.h"

namespace egress::character {

void LocomotionAnimator::Start() {
  last_ = transform().position();
}

void LocomotionAnimator::Update() {
  const Vector3 now = transform().position();
  const Vector3 moved = now - last_;
  // Updated before the early return, so movement during skipped frames does not add up into a
  // burst.
  last_ = now;
  auto* animator = GetComponent<Animator>();
  const double dt = app().Time().deltaTime;
  if (animator == nullptr || dt <= 0) return;
  // Height is left out: 0.045 m along the ground in 0.02 s is 2.25 m/s, or 0.5 at fullSpeed 4.5.
  const float ground = std::sqrt(moved.x * moved.x + moved.z * moved.z);
  // A jump to another place (a teleport) counts as a run for one frame, not as a dash.
  const float forward = std::min(ground / static_cast<float>(dt) / fullSpeed, MaxForward);
  animator->SetFloat(parameter, forward, dampTime, static_cast<float>(dt));
}

EGRESS_REGISTER_COMPONENT(LocomotionAnimator) {
  fields.Field("parameter", &LocomotionAnimator::parameter)
      .Field("fullSpeed", &LocomotionAnimator::fullSpeed, 0.01, 100)
      .Field("dampTime", &LocomotionAnimator::dampTime, 0, 10);
}

}  // namespace egress::character
