/*
 * Turns uneven frame times into callback calls by counting timer_ down and adding one step back
 * per call.
 */
#include "core/FixedStepTicker.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace egress::core {

FixedStepTicker::FixedStepTicker(float step, Callback callback, float budgetSeconds)
    : step_(std::max(step, 0.000001f)), callback_(std::move(callback)), budget_(budgetSeconds) {
  // Written as a negation so that a NaN step is refused too.
  if (!(step > 0)) throw std::invalid_argument("FixedStepTicker: the step must be above 0");
  if (!callback_) throw std::invalid_argument("FixedStepTicker: no callback");
}

void FixedStepTicker::Advance(float frameTime) {
  using Clock = std::chrono::steady_clock;
  const auto began = Clock::now();
  timer_ -= frameTime;
  while (timer_ < 0) {
    callback_(step_);
    timer_ += step_;
    // Tested after the call, so a due frame gets at least one; the unpaid time stays in timer_.
    if (budget_ > 0 && std::chrono::duration<float>(Clock::now() - began).count() >= budget_) break;
  }
}

}  // namespace egress::core
