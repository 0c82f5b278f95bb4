// Seeded random numbers and gradient noise; see noise.h.
#include "tools/assetgen/noise.h"

#include <cmath>

namespace assetgen {

uint32_t Rng::Next() {
  // PCG-style: 64-bit LCG state, xorshift-rotate output.
  uint64_t old = state_;
  state_ = old * 6364136223846793005ull + 1442695040888963407ull;
  // The top five bits of the old state choose a rotation from 0 to 31, and `(32u - rot) & 31u`
  // turns a rotation of 0 into a left shift of 0 rather than 32, which would be undefined for a
  // 32-bit value.
  uint32_t xorshifted = uint32_t(((old >> 18u) ^ old) >> 27u);
  uint32_t rot = uint32_t(old >> 59u);
  return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

// Keeps the top 24 bits and scales by 2^-24; 24 bits fit a float exactly, so the largest result is
// 16777215/16777216 and never rounds up to 1.
float Rng::Uniform() { return (Next() >> 8) * (1.0f / 16777216.0f); }

float Rng::Range(float lo, float hi) { return lo + (hi - lo) * Uniform(); }

// Reduces Next() modulo the width of the span, so Int(3, 5) adds Next() % 3 to 3 and gives 3, 4 or
// 5.
int Rng::Int(int lo, int hi) { return lo + int(Next() % uint32_t(hi - lo + 1)); }

namespace {

// Negative coordinates wrap to uint32 modulo 2^32, so every integer cell has a hash. The multiply
// and xorshift rounds make neighbouring cells and seeds give unrelated bits.
uint32_t Hash(int x, int y, uint32_t seed) {
  uint32_t h = uint32_t(x) * 0x8DA6B343u ^ uint32_t(y) * 0xD8163841u ^ seed * 0xCB1AB31Fu;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return h;
}

float Grad(int ix, int iy, uint32_t seed, float dx, float dy) {
  uint32_t h = Hash(ix, iy, seed);
  // Maps 24 hash bits to an angle in [0, 2π), a unit gradient per lattice corner, then dots it
  // with the offset from that corner.
  float a = (h >> 8) * (6.28318530718f / 16777216.0f);
  return std::cos(a) * dx + std::sin(a) * dy;
}

// Computes 6t^5 - 15t^4 + 10t^3, which is 0 at 0 and 1 at 1 with flat first and second
// derivatives, so the noise stays smooth across cell edges; t = 0.5 gives 0.5.
float Fade(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }

}  // namespace

float Hash01(int x, int y, uint32_t seed) { return (Hash(x, y, seed) >> 8) * (1.0f / 16777216.0f); }

float Noise2(float x, float y, uint32_t seed) {
  // floor rather than truncation, so x = -0.3 lies in cell -1 with fraction 0.7 and not in cell 0.
  int ix = int(std::floor(x)), iy = int(std::floor(y));
  float fx = x - ix, fy = y - iy;
  float n00 = Grad(ix, iy, seed, fx, fy);
  float n10 = Grad(ix + 1, iy, seed, fx - 1, fy);
  float n01 = Grad(ix, iy + 1, seed, fx, fy - 1);
  float n11 = Grad(ix + 1, iy + 1, seed, fx - 1, fy - 1);
  float u = Fade(fx), v = Fade(fy);
  float a = n00 + (n10 - n00) * u, b = n01 + (n11 - n01) * u;
  // The √2 factor stretches the corner blend toward the -1..1 range stated in the header.
  return (a + (b - a) * v) * 1.41421356f;
}

float Fbm2(float x, float y, uint32_t seed, int octaves) {
  float sum = 0, amp = 1, norm = 0;
  for (int i = 0; i < octaves; ++i) {
    // Each octave uses its own seed, offset by 101 per layer, so the layers are unrelated fields.
    sum += Noise2(x, y, seed + uint32_t(i) * 101u) * amp;
    norm += amp;
    amp *= 0.5f;
    // The 2.03 factor and the shifts keep each octave's lattice from lining up with the one
    // before.
    x = x * 2.03f + 17.1f;
    y = y * 2.03f - 9.7f;
  }
  // Dividing by the summed weights (1 + 0.5 + 0.25 = 1.75 for three octaves) keeps the sum in a
  // single layer's range.
  return sum / norm;
}

float LoopNoise(float turns, float radius, uint32_t seed) {
  float a = turns * 6.28318530718f;
  // Walks a circle through the noise plane, so turns 0 and 1 hit the same point. A larger radius
  // gives more variation per turn.
  return Noise2(std::cos(a) * radius + 31.7f, std::sin(a) * radius - 12.3f, seed);
}

}  // namespace assetgen
