// Particles (score numbers), the star table and the framework's random
// numbers.
#include "gamekit/particles.h"

#include <gtest/gtest.h>

#include "framework/random.h"
#include "gamekit/drawlist.h"
#include "gamekit/quor.h"
#include "tests/fixtures/harness.h"

namespace {

// Each test starts from a reset runtime and an empty draw list. AddNumber places a score number in
// the particle ring, and Pass runs one particle update and counts the glyph commands it records.
class ParticlesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hw::ResetRuntime();
    bb_quor_QUOR_Font = 99;
    bb_quor_ResetDraw();
  }

  // A score number as the game creates it; returns its record.
  static float* AddNumber(float x, float y, int points) {
    // NextParticle hands out a record index. Each record is PART_RECORD_SIZE consecutive floats in
    // bb_quor_part, so the index is scaled to find its first float.
    float* p = &bb_quor_part[bb_quor_NextParticle() * PART_RECORD_SIZE];
    // The record starts with the number kind, position and zero speeds. Life starts at 1, followed
    // by the points and colour index 3.
    const float values[PART_RECORD_SIZE] = {PART_KIND_NUMBER, x, y, 0, 0, 0, 0, 1, static_cast<float>(points), 3};
    for (int i = 0; i < PART_RECORD_SIZE; ++i) p[i] = values[i];
    return p;
  }
  // One pass on an empty list; returns the glyph commands it recorded.
  static int Pass() {
    // Clearing the command count first makes the returned value the number of glyphs recorded by
    // this pass alone.
    bb_quor_Sprtup = 0;
    bb_quor_DoParticles();
    return bb_quor_Sprtup;
  }
};

TEST_F(ParticlesTest, RingWrapsAfter250) {
  std::vector<int> records;
  // The first index handed out is 1. After index 249 the ring wraps to 0, so 250 records are in
  // use before one is reused.
  for (int i = 0; i < 251; ++i) records.push_back(bb_quor_NextParticle());
  EXPECT_EQ(records[0], 1);
  EXPECT_EQ(records[248], 249);
  EXPECT_EQ(records[249], 0);
  EXPECT_EQ(records[250], records[0]) << "the 251st replaces the one from 250 earlier";
}

TEST_F(ParticlesTest, NumberRisesFadesAndIsFreed) {
  float* p = AddNumber(400, 300, 25);
  EXPECT_EQ(Pass(), 2);  // "25": two glyphs
  const float* glyph = &bb_quor_QUOR_Draw[0];
  EXPECT_EQ(glyph[CMD_SCALE_X], 0.3f);
  EXPECT_EQ(glyph[CMD_ALPHA], 1);
  EXPECT_NEAR(glyph[CMD_RED], 255, 1e-3);  // colour index 3: yellow
  EXPECT_NEAR(glyph[CMD_BLUE], 25.5f, 1e-3);
  // Life falls by 0.02 per pass, and the upward speed grows by 0.02 after the position has moved.
  EXPECT_NEAR(p[PART_LIFE], 0.98f, 1e-6);
  EXPECT_FLOAT_EQ(p[PART_VY], -0.02f);
  EXPECT_EQ(p[PART_Y], 300) << "moved with the old speed first";

  int passes = 1;
  float lastY = p[PART_Y];
  while (p[PART_KIND] != PART_KIND_FREE && passes < 100) {
    Pass();
    ++passes;
    EXPECT_LT(p[PART_Y], lastY);
    EXPECT_GE(p[PART_VY], -0.35f);
    lastY = p[PART_Y];
  }
  // Life falls from 1 to 0 in steps of 0.02, which takes 50 passes. Float rounding can add one
  // more.
  EXPECT_GE(passes, 50);
  EXPECT_LE(passes, 51);
  EXPECT_EQ(p[PART_LIFE], 0);
  EXPECT_NEAR(300 - lastY, 15, 1.5) << "about 15 units of rise";
  EXPECT_EQ(Pass(), 0);
}

TEST_F(ParticlesTest, DrawnRelativeToTheScrollAndCentred) {
  // The scroll is subtracted from the position: 400 - 100 = 300 and 300 - (-50) = 350.
  bb_quor_scrx = 100;
  bb_quor_scry = -50;
  AddNumber(400, 300, 5);
  Pass();
  // One glyph, centred on (300, 350) at size 0.3: width (24 + 0) * 0.3 -> 7.
  ASSERT_EQ(bb_quor_Sprtup, 1);
  EXPECT_NEAR(bb_quor_QUOR_Draw[CMD_X], 300 - 3.5f + 7.2f, 1e-3);
  EXPECT_NEAR(bb_quor_QUOR_Draw[CMD_Y], 350, 1e-3);
}

TEST_F(ParticlesTest, NumbersLeavingTheScreenAreFreed) {
  float* p = AddNumber(400, -120, 1);
  // A fast upward start carries the number off the top within a few passes, while most of its life
  // remains.
  p[PART_VY] = -0.35f;
  int passes = 0;
  while (p[PART_KIND] != PART_KIND_FREE && passes < 100) {
    Pass();
    ++passes;
  }
  EXPECT_LT(passes, 30);
  EXPECT_GT(p[PART_LIFE], 0.4f) << "freed by position, with life left";
  struct Case {
    float x, y;
    bool kept;
  } cases[] = {{-127, 300, true}, {-140, 300, false}, {940, 300, false}, {400, 740, false}, {927, 727, true}};
  for (const Case& c : cases) {
    float* q = AddNumber(c.x, c.y, 1);
    Pass();
    EXPECT_EQ(q[PART_KIND] != PART_KIND_FREE, c.kept) << c.x << ", " << c.y;
  }
}

TEST_F(ParticlesTest, EmptyPassStillResetsTheStyle) {
  // Even a pass with nothing to draw restores white, full alpha and unit scale, so style set
  // beforehand does not leak into later drawing.
  bb_quor_SetCol(1, 2, 3, 0.5f);
  bb_quor_SetSize(4, 4);
  EXPECT_EQ(Pass(), 0);
  EXPECT_EQ(bb_quor_QUOR_DrawStyle[STYLE_RED], 255);
  EXPECT_EQ(bb_quor_QUOR_DrawStyle[STYLE_ALPHA], 1);
  EXPECT_EQ(bb_quor_QUOR_DrawStyle[STYLE_SCALE_X], 1);
}

TEST_F(ParticlesTest, ResetParticlesFreesEveryRecord) {
  for (int k = 0; k < PART_RECORDS; ++k) bb_quor_part[k * PART_RECORD_SIZE] = PART_KIND_NUMBER;
  // 2501 is 250 * PART_RECORD_SIZE + 1, which lies past the PART_RECORDS kinds that the reset
  // clears.
  bb_quor_part[2501] = 7;  // record 250's x: beyond the cleared range
  bb_quor_ResetParticles();
  for (int k = 0; k < PART_RECORDS; ++k) EXPECT_EQ(bb_quor_part[k * PART_RECORD_SIZE], 0) << k;
  EXPECT_EQ(bb_quor_part[2501], 7);
}

TEST_F(ParticlesTest, SeedingIsTwentyOneGeneratorSteps) {
  struct Case {
    int seed, state;
  } cases[] = {{0, -2040732141}, {1234, 1400991965}};
  for (const Case& c : cases) {
    bb_quor_SeedRnd(c.seed);
    EXPECT_EQ(bb_quor_QUOR_Seed, c.seed);
    EXPECT_EQ(bb_random_Seed, c.state) << c.seed;
  }
  hw::SetMillisecs(1234);
  // With the clock at 1234 the result matches seed 1234, so clock seeding is the same as seeding
  // with the clock's value.
  bb_quor_SeedRnd(SEED_FROM_CLOCK);
  EXPECT_EQ(bb_quor_QUOR_Seed, 1234) << "the clock's value is kept";
  EXPECT_EQ(bb_random_Seed, 1400991965);
}

TEST_F(ParticlesTest, RandIsInclusive) {
  bb_quor_SeedRnd(99);
  // The array is indexed by the drawn value 1..3, and entry 0 stays unused.
  int seen[4] = {};
  for (int i = 0; i < 400; ++i) {
    int v = bb_quor_Rand(1, 3);
    ASSERT_GE(v, 1);
    ASSERT_LE(v, 3);
    ++seen[v];
  }
  EXPECT_GT(seen[1], 0);
  EXPECT_GT(seen[3], 0);
  EXPECT_EQ(bb_quor_Rand(0, 0), 0);
  bb_random_Seed = 1234;  // first draw 11984094 / 2^24
  // 11984094 / 2^24 is about 0.714. Times the 11 values in 0..10 that gives about 7.86, which is
  // floored to 7.
  EXPECT_EQ(bb_quor_Rand(0, 10), 7);
}

TEST_F(ParticlesTest, StarsAreReseededFromTheClock) {
  hw::SetMillisecs(4321);
  bb_quor_ResetStars();
  std::vector<float> first(bb_quor_astar, bb_quor_astar + STAR_RECORDS * STAR_RECORD_SIZE);
  for (int s = 0; s < STAR_RECORDS; ++s) {
    const float* star = &bb_quor_astar[s * STAR_RECORD_SIZE];
    ASSERT_GE(star[STAR_FRAME], 0);
    ASSERT_LE(star[STAR_FRAME], 15);
    ASSERT_GE(star[STAR_X], -128);
    ASSERT_LT(star[STAR_X], 800 + 128);
    ASSERT_GE(star[STAR_SCALE], 0.25f);
    ASSERT_LE(star[STAR_SCALE], 0.9f);
    ASSERT_GE(star[STAR_SPIN], -2);
    ASSERT_LT(star[STAR_SPIN], 2);
  }
  // Drawing moves the generator state. The second reset must still match the first, which shows
  // the table reseeds from the clock.
  bb_quor_Rand(0, 5);  // the generator moves on...
  bb_quor_ResetStars();  // ...and the same clock gives the same table
  EXPECT_EQ(std::vector<float>(bb_quor_astar, bb_quor_astar + first.size()), first);
  EXPECT_EQ(bb_quor_QUOR_Seed, 4321);
}

}  // namespace
