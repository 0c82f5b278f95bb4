// The world records of the game framework; see world.h.
#include "gamekit/world.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "gamekit/particles.h"
#include "gamekit/quor.h"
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

// The end of the executable's initialised data (from the linker): the
// zero-filled globals after it are anonymous memory.
extern "C" char _edata[];

// The grid is 20 MB that this game never writes. Clearing it byte by byte
// would make every page resident (and cost milliseconds at every game
// start); whole pages of anonymous memory are instead handed back to the
// kernel, which reads them as zeros again, resident only once written.
// The ends that share a page with other data are cleared by hand.
int bb_quor_ResetGrid() {
  char* begin = reinterpret_cast<char*>(bb_quor_grid);
  char* end = begin + GRID_CLEARED * sizeof(float);
  uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  uintptr_t from = reinterpret_cast<uintptr_t>(begin < _edata ? _edata : begin);
  char* first = reinterpret_cast<char*>((from + page - 1) / page * page);
  char* last = reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(end) / page * page);
  if (first >= last || madvise(first, static_cast<size_t>(last - first), MADV_DONTNEED) != 0) {
    first = last = end;  // no whole page to hand back: clear it all by hand
  }
  memset(begin, 0, static_cast<size_t>(first - begin));
  memset(last, 0, static_cast<size_t>(end - last));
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
