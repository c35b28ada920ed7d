#pragma once

#include <cstdint>

namespace egress {

// The clocks of one device, all in seconds. Game time advances by the frame time, which is
// the real time between frames limited to MaximumDeltaTime so that one long stall does not
// make everything jump; real time advances by the full amount. The game never changes the
// time scale.
struct FrameTime {
  static constexpr double FixedDeltaTime = 0.02;  // one fixed step
  static constexpr double MaximumDeltaTime = 1.0 / 3.0;

  double deltaTime = 0;       // game seconds of the current frame
  double time = 0;            // game seconds since the device started
  double fixedTime = 0;       // game time of the last fixed step
  double realtime = 0;        // real seconds since the device started
  double unclampedDelta = 0;  // real seconds of the current frame
  int64_t frameCount = 0;     // frames begun so far; the first frame is 1
  bool inFixedStep = false;   // inside the fixed steps

  // The frame time, or the fixed step inside FixedUpdate.
  double Delta() const { return inFixedStep ? FixedDeltaTime : deltaTime; }
};

}  // namespace egress
