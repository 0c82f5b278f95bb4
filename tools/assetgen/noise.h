// Deterministic randomness for the asset generator: a small seeded random
// generator and smooth 2D gradient noise.
//
// Nothing here reads a clock or shared state, so every asset comes out the
// same on every run; each family seeds its own generator.
#pragma once

#include <cstdint>

namespace assetgen {

class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
  uint32_t Next();                      // 32 random bits
  float Uniform();                      // [0, 1)
  float Range(float lo, float hi);      // [lo, hi)
  int Int(int lo, int hi);              // lo .. hi inclusive

 private:
  uint64_t state_;
};

// Gradient noise in about -1..1, smooth, period-free; seed picks the field.
float Noise2(float x, float y, uint32_t seed);
// Sum of `octaves` noise layers, each twice the frequency and half the weight.
float Fbm2(float x, float y, uint32_t seed, int octaves);
// Noise on a circle: smooth and periodic in `turns` (one turn = 1.0).
float LoopNoise(float turns, float radius, uint32_t seed);
// Hash of integer coordinates to [0, 1).
float Hash01(int x, int y, uint32_t seed);

}  // namespace assetgen
