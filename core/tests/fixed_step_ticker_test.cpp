/*
 * Feeds a FixedStepTicker made-up frame times and checks when its callback fires, what it is given
 * and which constructor arguments are refused.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "core/FixedStepTicker.h"

namespace egress::core {
namespace {

// How many times the callback fires on each of a run of frames.
std::vector<int> FiresPerFrame(float step, const std::vector<float>& frames) {
  int fired = 0;
  FixedStepTicker ticker(step, [&fired](float) { ++fired; });
  std::vector<int> out;
  for (float frame : frames) {
    // Clearing the shared counter before each Advance makes the entry that frame's fires alone.
    fired = 0;
    ticker.Advance(frame);
    out.push_back(fired);
  }
  return out;
}

TEST(FixedStepTicker, FiresOnTheFirstFrameThenOncePerStepOfFrameTime) {
  // Eighths of a second add up exactly in binary: four frames make exactly 0.5, which does not
  // fire yet, and the fifth does. The long frame brings the total to 1.75, past 0.5, 1.0 and 1.5,
  // hence three fires.
  struct Case {
    const char* name;
    float step;
    std::vector<float> frames;
    std::vector<int> fires;
  } cases[] = {
      {"the first frame, then every fourth",
       0.5f,
       {0.125f, 0.125f, 0.125f, 0.125f, 0.125f, 0.125f, 0.125f, 0.125f, 0.125f},
       {1, 0, 0, 0, 1, 0, 0, 0, 1}},
      {"a long frame catches up", 0.5f, {0.125f, 1.625f}, {1, 3}},
      {"a frame of no time waits for one that has some", 1.0f, {0, 0.25f, 0}, {0, 1, 0}},
      {"a tiny step is raised to a millionth", 1e-9f, {0.0000025f}, {3}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FiresPerFrame(c.step, c.frames), c.fires) << c.name;
}

TEST(FixedStepTicker, TheCallbackGetsTheStep) {
  float given = 0;
  FixedStepTicker ticker(1.2f, [&given](float step) { given = step; });
  // A frame far shorter than the step still hands over 1.2, not 0.016.
  ticker.Advance(0.016f);
  EXPECT_FLOAT_EQ(given, 1.2f);
}

TEST(FixedStepTicker, ABadStepOrNoCallbackFailsConstruction) {
  auto noop = [](float) {};
  EXPECT_THROW(FixedStepTicker(0, noop), std::invalid_argument);
  EXPECT_THROW(FixedStepTicker(-1, noop), std::invalid_argument);
  EXPECT_THROW(FixedStepTicker(1, nullptr), std::invalid_argument);
}

}  // namespace
}  // namespace egress::core
