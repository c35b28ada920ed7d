/*
 * Slides the two halves of a gate apart or together, following the animator's "open" flag. Update
 * moves one shared offset toward its goal, and Place derives both heights from it and the resting
 * heights taken in Start.
 */
#include "world/GateLeaves.h"

#include <algorithm>

#include "platform/anim/Animator.h"
#include "platform/engine/App.h"
#include "platform/engine/ComponentRegistry.h"

namespace egress::world {

namespace {
constexpr int OpenHash = Animator::StringToHash("open");
}  // namespace

void GateLeaves::Start() {
  animator_ = GetComponent<Animator>();
  if (lower) lowerY_ = lower->transform().localPosition().y;
  if (upper) upperY_ = upper->transform().localPosition().y;
}

bool GateLeaves::IsOpen() const {
  return animator_ && animator_->GetBool(OpenHash);
}

void GateLeaves::Update() {
  float goal = IsOpen() ? travel : 0;
  // The exact comparison is sound because the min and max below land on the goal itself.
  if (offset_ == goal) return;
  float step = speed * static_cast<float>(app().Time().deltaTime);
  // At speed 1.2, a frame of 0.5 s moves the offset from 0 to 0.6. If the flag changes midway, the
  // halves turn back from where they are.
  offset_ = offset_ < goal ? std::min(goal, offset_ + step) : std::max(goal, offset_ - step);
  Place();
}

void GateLeaves::Place() {
  auto at = [](GameObject* half, float y) {
    if (half == nullptr) return;
    Vector3 p = half->transform().localPosition();
    half->transform().set_localPosition({p.x, y, p.z});
  };
  at(lower.Get(), lowerY_ - offset_);
  at(upper.Get(), upperY_ + offset_);
}

EGRESS_REGISTER_COMPONENT(GateLeaves) {
  fields.Field("lower", &GateLeaves::lower)
      .Field("upper", &GateLeaves::upper)
      .Field("travel", &GateLeaves::travel, 0, 10)
      .Field("speed", &GateLeaves::speed, 0.01, 20);
}

}  // namespace egress::world
