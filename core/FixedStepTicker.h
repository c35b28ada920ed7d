#pragma once

#include <functional>

namespace egress::core {

// Periodic work on accumulated frame time: the owner calls Advance with each frame's time,
// and the callback fires on the first frame, then once per step of accumulated time (several
// times in one frame after a long one). The monsters' senses, the spawners and the removal
// of lost monsters run on it, each with its own step.
class FixedStepTicker {
 public:
  using Callback = std::function<void(float step)>;

  // A step at or below zero, or no callback, is a programming error: it throws
  // std::invalid_argument. budgetSeconds > 0 bounds, in real seconds, one Advance's loop.
  FixedStepTicker(float step, Callback callback, float budgetSeconds = 0);

  void Advance(float frameTime);
  float step() const { return step_; }

 private:
  float step_;
  float timer_ = 0;
  Callback callback_;
  float budget_;
};

}  // namespace egress::core
