#pragma once

#include <cstdint>
#include <random>

namespace egress {

// The random numbers of one device. Tests seed it to replay a run exactly; executables
// seed it from the system.
class Random {
 public:
  explicit Random(uint64_t seed) : engine_(seed) {}
  // Uniform in [0, 1).
  float Value() { return std::uniform_real_distribution<float>(0.0f, 1.0f)(engine_); }
  // Uniform in [min, max] for floats.
  float Range(float min, float max) {
    if (!(max > min)) return min;
    return std::uniform_real_distribution<float>(min, max)(engine_);
  }
  // Uniform in [min, maxExclusive) for integers; min when the range is empty.
  int Range(int min, int maxExclusive) {
    if (maxExclusive <= min) return min;
    return std::uniform_int_distribution<int>(min, maxExclusive - 1)(engine_);
  }
  void Seed(uint64_t seed) { engine_.seed(seed); }

 private:
  std::mt19937_64 engine_;
};

}  // namespace egress
