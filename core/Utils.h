#pragma once

namespace egress::core {

struct Utils {
  // True on frames whose frame counter is an exact multiple of frequency (never for
  // frequency 0 or below, which would divide by zero).
  static bool RateLimiter(int frequency);
};

}  // namespace egress::core
