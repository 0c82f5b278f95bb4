// The random and math modules: the generator's exact sequence, its range,
// and the integer edge of Abs.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "framework/math.h"
#include "framework/random.h"

namespace {

TEST(Random, FirstDrawFromTheInitialSeed) {
  bb_random_Seed = 1234;
  EXPECT_EQ(bb_random_Rnd(), 11984094 / 16777216.0f);
  EXPECT_EQ(static_cast<uint32_t>(bb_random_Seed), 3067928073u);
}

TEST(Random, EveryDrawAdvancesOnce) {
  bb_random_Seed = 1234;
  EXPECT_EQ(bb_random_Rnd2(5, 5), 5.0f);  // an empty range still advances
  EXPECT_EQ(static_cast<uint32_t>(bb_random_Seed), 3067928073u);
  uint32_t next = 3067928073u * 1664525u + 1013904223u;
  double r = (next >> 8) / 16777216.0;
  EXPECT_EQ(bb_random_Rnd3(10), static_cast<float>(r * 10));
  EXPECT_EQ(static_cast<uint32_t>(bb_random_Seed), next);
  uint32_t after = next * 1664525u + 1013904223u;
  r = (after >> 8) / 16777216.0;
  EXPECT_EQ(bb_random_Rnd2(-2, 6), static_cast<float>(-2 + r * 8));
}

TEST(Random, LargestDrawStaysBelowOne) {
  // The seed whose successor is all ones: (2^32 - 1 - c) / a, with a's
  // inverse mod 2^32 found by Newton's iteration.
  uint32_t a = 1664525u, inv = a;
  for (int i = 0; i < 5; ++i) inv *= 2 - a * inv;
  bb_random_Seed = static_cast<int>((0xffffffffu - 1013904223u) * inv);
  float r = bb_random_Rnd();
  EXPECT_EQ(static_cast<uint32_t>(bb_random_Seed), 0xffffffffu);
  EXPECT_LT(r, 1.0f);
  EXPECT_EQ(r, 16777215 / 16777216.0f);
}

TEST(Math, AbsAndMax) {
  EXPECT_EQ(bb_math_Abs(-3), 3);
  EXPECT_EQ(bb_math_Abs(4), 4);
  EXPECT_EQ(bb_math_Abs(INT_MIN), INT_MIN);  // has no positive counterpart
  EXPECT_EQ(bb_math_Abs2(-1.5f), 1.5f);
  EXPECT_EQ(bb_math_Max(-1, -7), -1);
  EXPECT_EQ(bb_math_Max2(0.25f, 0.5f), 0.5f);
}

}  // namespace
