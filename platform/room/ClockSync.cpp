/*
 * Keeps the last 16 samples and picks the fastest again on each accepted ping; Seed's guess holds
 * until the first one.
 */
#include "platform/room/ClockSync.h"

#include <algorithm>
#include <cmath>

namespace egress::room {

namespace {
constexpr size_t KeptSamples = 16;
}

void ClockSync::Seed(double serverTime, double localTime) {
  if (samples_ == 0) offset_ = serverTime - localTime;
}

void ClockSync::AddSample(double sentAt, double serverTime, double receivedAt) {
  double rtt = receivedAt - sentAt;
  if (rtt < 0) return;
  // Sent at 10, received at 10.2, server time 100: rtt is 0.2 and the offset 100 + 0.1 - 10.2 =
  // 89.9.
  recent_.push_back({rtt, serverTime + rtt / 2 - receivedAt});
  if (recent_.size() > KeptSamples) recent_.pop_front();
  auto best = std::min_element(recent_.begin(), recent_.end(),
                               [](const Sample& a, const Sample& b) { return a.rtt < b.rtt; });
  offset_ = best->offset;
  if (samples_ == 0) {
    rtt_ = rtt;
    rttVar_ = rtt / 2;
  } else {
    // Uses the previous rtt_, so it must come before rtt_ is updated.
    rttVar_ = 0.75 * rttVar_ + 0.25 * std::abs(rtt - rtt_);
    rtt_ = 0.875 * rtt_ + 0.125 * rtt;
  }
  ++samples_;
}

void ClockSync::Reset() {
  recent_.clear();
  offset_ = rtt_ = rttVar_ = 0;
  samples_ = 0;
}

}  // namespace egress::room
