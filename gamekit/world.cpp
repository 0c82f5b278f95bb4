// The world records of the game framework; see world.h.
#include "gamekit/world.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "gamekit/particles.h"
#include "gamekit/quor.h"
#include "platform/platform.h"
#include "runtime/gc.h"

static_assert(PLR_RECORD * 10 <= PLR_FLOATS, "ten player records fit");
static_assert(PLR_RECORD * GIMME_PLAYERS <= PLR_FLOATS, "Gimme's players have records");
static_assert(OBJ_RECORD * (OBJ_LAST_USED + 1) <= OBJ_CLEARED, "a game start clears the game's objects");
static_assert(OBJ_CLEARED <= OBJ_FLOATS && GRID_CLEARED <= GRID_FLOATS, "clears stay inside");

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------

float bb_quor_grid[GRID_FLOATS];
float bb_quor_plr[PLR_FLOATS];
float bb_quor_obj[OBJ_FLOATS];

static void Init() {
  // Zero already at load; clearing here as well keeps a second bbInit (tests)
  // honest. The grid is left to the game start, which clears it anyway.
  memset(bb_quor_plr, 0, sizeof bb_quor_plr);
  memset(bb_quor_obj, 0, sizeof bb_quor_obj);
}

BB_MODULE(world, BB_LAYER_GAMEKIT, Init, nullptr);

// ---------------------------------------------------------------------------
// Clearing
// ---------------------------------------------------------------------------

// The grid is 20 MB that this game never writes. Clearing it byte by byte
// would make every page resident (and cost milliseconds at every game
// start): its pages are handed back instead where the system allows it.
int bb_quor_ResetGrid() {
  bb_platform_ClearPages(bb_quor_grid, GRID_CLEARED * sizeof(float));
  return 0;
}

int bb_quor_ResetPlrs() {
  memset(bb_quor_plr, 0, sizeof bb_quor_plr);
  return 0;
}

int bb_quor_ResetObjs() {
  memset(bb_quor_obj, 0, OBJ_CLEARED * sizeof(float));
  return 0;
}

// ---------------------------------------------------------------------------
// Scores, slots, settings, distance
// ---------------------------------------------------------------------------

int bb_quor_Gimme(int score, float x, float y, int player) {
  if (x != ABSENT) {
    float* p = &bb_quor_part[PART_RECORD_SIZE * bb_quor_NextParticle()];
    p[PART_KIND] = PART_KIND_NUMBER;
    p[PART_X] = x;
    p[PART_Y] = y;
    p[PART_VX] = p[PART_VY] = p[PART_ROTATION] = p[PART_SPIN] = 0;
    p[PART_LIFE] = 1;
    p[PART_NUMBER] = static_cast<float>(score);
    p[PART_COLOUR] = 3;  // yellow
  }
  if (player >= 1 && player <= GIMME_PLAYERS) {
    float* p = &bb_quor_plr[PLR_RECORD * (player - 1)];
    p[PLR_SCORE] += static_cast<float>(score);
    p[PLR_HITS] += 1;
  }
  return 0;
}

int bb_quor_FreeObj(int count, int stride) {
  if (count < 0 || stride < 1) return -1;
  for (int i = 0; i <= count; ++i) {
    int e = stride * i;
    if (e >= OBJ_FLOATS) break;  // a count past the table finds nothing there
    if (bb_quor_obj[e] == 0) return e;
  }
  return -1;
}

int bb_quor_SetSet(int index, int value) {
  if (index < 0 || index > 249) return 0;
  if (value == ABSENT) return bb_quor_QUOR_Set[index];
  bb_quor_QUOR_Set[index] = value;
  return value;
}

float bb_quor_Dist(float x1, float y1, float x2, float y2) {
  float dx = x1 - x2;
  float dy = y1 - y2;
  return std::sqrt(dx * dx + dy * dy);
}
