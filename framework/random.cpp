// The random module: one linear congruential generator.
#include "framework/random.h"

#include <cstdint>

#include "runtime/gc.h"

int bb_random_Seed = 1234;

static void Init() { bb_random_Seed = 1234; }
BB_MODULE(random, BB_LAYER_FRAMEWORK, Init, nullptr);

// One step of the generator: the next seed's upper 24 bits as a fraction.
static double Step() {
  uint32_t seed = static_cast<uint32_t>(bb_random_Seed) * 1664525u + 1013904223u;
  bb_random_Seed = static_cast<int>(seed);
  return (seed >> 8) * (1.0 / 16777216.0);
}

float bb_random_Rnd() { return static_cast<float>(Step()); }

float bb_random_Rnd2(float low, float high) {
  double r = Step();
  return static_cast<float>(low + r * (static_cast<double>(high) - low));
}

float bb_random_Rnd3(float range) { return static_cast<float>(Step() * range); }
