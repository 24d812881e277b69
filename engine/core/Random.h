// The runtime's one seeded random generator.
#pragma once
#include <cstdint>
#include <random>

#include "engine/math/Vector.h"

namespace qm {

class RandomSource {
 public:
  explicit RandomSource(uint64_t seed = 1) : gen_(seed) {}
  void Seed(uint64_t s) { gen_.seed(s); }
  // Integers in [min, max) as the engine's integer range does (min when max <= min).
  int Range(int min, int max);
  // Floats in [min, max].
  float Range(float min, float max);
  float value() { return Range(0.0f, 1.0f); }
  Vector3 insideUnitSphere();
  Vector2 insideUnitCircle();

 private:
  std::mt19937_64 gen_;
};

namespace Random {
int Range(int min, int max);
float Range(float min, float max);
float value();
Vector3 insideUnitSphere();
Vector2 insideUnitCircle();
}  // namespace Random

}  // namespace qm
