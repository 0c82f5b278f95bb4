// The world records: clearing limits, scores with and without a particle,
// the free-slot search and the settings accessor.
#include "gamekit/world.h"

#include <gtest/gtest.h>

#include <cstring>

#include "gamekit/particles.h"
#include "gamekit/quor.h"

namespace {

class World : public ::testing::Test {
 protected:
  void SetUp() override {
    bb_quor_ResetPlrs();
    memset(bb_quor_obj, 0, sizeof bb_quor_obj);
    bb_quor_ResetParticles();
    bb_quor_QUOR_Partto = 0;
  }
};

TEST_F(World, ResetsClearTheirRangeAndNoMore) {
  bb_quor_grid[0] = bb_quor_grid[GRID_CLEARED - 1] = 1;
  bb_quor_grid[GRID_CLEARED] = bb_quor_grid[GRID_FLOATS - 1] = 2;
  bb_quor_ResetGrid();
  EXPECT_EQ(bb_quor_grid[0], 0);
  EXPECT_EQ(bb_quor_grid[GRID_CLEARED - 1], 0);
  EXPECT_EQ(bb_quor_grid[GRID_CLEARED], 2);
  EXPECT_EQ(bb_quor_grid[GRID_FLOATS - 1], 2);

  // Records 0..509 are cleared; 510 and above keep their contents.
  bb_quor_obj[OBJ_RECORD * 509 + 9] = 1;
  bb_quor_obj[OBJ_RECORD * 510] = 3;
  bb_quor_obj[OBJ_FLOATS - 1] = 4;
  bb_quor_ResetObjs();
  EXPECT_EQ(bb_quor_obj[OBJ_RECORD * 509 + 9], 0);
  EXPECT_EQ(bb_quor_obj[OBJ_RECORD * 510], 3);
  EXPECT_EQ(bb_quor_obj[OBJ_FLOATS - 1], 4);

  bb_quor_plr[PLR_FLOATS - 1] = 5;
  bb_quor_ResetPlrs();
  EXPECT_EQ(bb_quor_plr[PLR_FLOATS - 1], 0);
}

TEST_F(World, GimmeCreditsPlayersOneToSevenAndMakesAParticleUnlessXIsAbsent) {
  struct Case {
    int score;
    float x, y;
    int player;
    int creditedRecord;  // -1: nobody
    bool particle;
  } cases[] = {
      {5, ABSENT, 0, 1, 0, false},  // score only
      {5, 10, 10, 8, -1, true},     // particle only
      {10, 20, 30, 7, 6, true},     // the last player it credits
      {10, 20, 30, 0, -1, true},
      {10, ABSENT, 30, -1, -1, false},
  };
  for (const Case& c : cases) {
    SetUp();
    bb_quor_Gimme(c.score, c.x, c.y, c.player);
    SCOPED_TRACE(testing::Message() << "player " << c.player << " x " << c.x);
    for (int p = 0; p < 10; ++p) {
      bool credited = p == c.creditedRecord;
      EXPECT_EQ(bb_quor_plr[PLR_RECORD * p + PLR_SCORE], credited ? c.score : 0) << p;
      EXPECT_EQ(bb_quor_plr[PLR_RECORD * p + PLR_HITS], credited ? 1 : 0) << p;
    }
    EXPECT_EQ(bb_quor_QUOR_Partto, c.particle ? 1 : 0);
    if (c.particle) {
      const float* q = &bb_quor_part[PART_RECORD_SIZE * 1];
      const float expected[PART_RECORD_SIZE] = {10, c.x, c.y, 0, 0, 0, 0, 1, (float)c.score, 3};
      for (int e = 0; e < PART_RECORD_SIZE; ++e) EXPECT_EQ(q[e], expected[e]) << "element " << e;
    }
  }
}

TEST_F(World, GimmeAddsUp) {
  bb_quor_Gimme(5, 1, 1, 1);
  bb_quor_Gimme(10, 1, 1, 1);
  EXPECT_EQ(bb_quor_plr[PLR_SCORE], 15);
  EXPECT_EQ(bb_quor_plr[PLR_HITS], 2);
  EXPECT_EQ(bb_quor_QUOR_Partto, 2);  // the next ring slot each time
}

TEST_F(World, FreeObjFindsTheFirstFreeRecordAmongZeroToCount) {
  struct Case {
    int usedFrom, usedTo;  // records whose kind is set
    int count, stride;
    int expected;
  } cases[] = {
      {1, 0, 100, 10, 0},      // all free
      {0, 3, 100, 10, 40},
      {0, 99, 100, 10, 1000},  // record 100 is still in range
      {0, 100, 100, 10, -1},   // record 101 is free but out of range
      {1, 0, -1, 10, -1},      // a negative count finds nothing
      {0, 100, 5000, 10, 1010},
      {0, 1023, 5000, 10, -1}, // stops at the end of the table
  };
  for (const Case& c : cases) {
    memset(bb_quor_obj, 0, sizeof bb_quor_obj);
    for (int k = c.usedFrom; k <= c.usedTo; ++k) bb_quor_obj[OBJ_RECORD * k] = 14;
    EXPECT_EQ(bb_quor_FreeObj(c.count, c.stride), c.expected)
        << "used " << c.usedFrom << ".." << c.usedTo << " count " << c.count;
  }
}

TEST_F(World, SetSetReadsAndWritesEntriesZeroTo249Only) {
  for (int i = 0; i < SET_COUNT; ++i) bb_quor_QUOR_Set[i] = 1000 + i;
  struct Case {
    int index, value, result;
    int entry, entryAfter;  // the entry to look at afterwards
  } cases[] = {
      {250, 5, 0, 250, 1250},        // outside: nothing changes
      {-1, 5, 0, 0, 1000},
      {249, ABSENT, 1249, 249, 1249},  // a read
      {249, 3, 3, 249, 3},
      {0, 0, 0, 0, 0},
      {7, -5, -5, 7, -5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bb_quor_SetSet(c.index, c.value), c.result) << c.index << ", " << c.value;
    EXPECT_EQ(bb_quor_QUOR_Set[c.entry], c.entryAfter) << c.index << ", " << c.value;
  }
  EXPECT_EQ(bb_quor_SetSet(7), -5);  // the one-argument form reads
}

TEST_F(World, Dist) {
  EXPECT_FLOAT_EQ(bb_quor_Dist(1, 2, 4, 6), 5);
  EXPECT_FLOAT_EQ(bb_quor_Dist(-3, 0, 0, 4), 5);
  EXPECT_EQ(bb_quor_Dist(7, 7, 7, 7), 0);
}

}  // namespace
