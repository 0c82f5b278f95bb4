// Shared state of the game framework; see quor.h.
#include "gamekit/quor.h"

#include <cstring>

#include "runtime/gc.h"

// Defines the settings, game number, flags and seed that other framework modules read, and sets
// their start values in Init, registered below.
int bb_quor_QUOR_Set[SET_COUNT];
int bb_quor_QUOR_GameNum;
int bb_quor_QUOR_Paused;
int bb_quor_QUOR_DebugMode;
int bb_quor_QUOR_Seed;

static void Init() {
  memset(bb_quor_QUOR_Set, 0, sizeof bb_quor_QUOR_Set);
  bb_quor_QUOR_GameNum = 0;
  bb_quor_QUOR_Paused = 0;
  bb_quor_QUOR_DebugMode = 0;
  bb_quor_QUOR_Seed = 123456;
}

// No roots function is passed, since these globals hold only ints.
BB_MODULE(quor, BB_LAYER_GAMEKIT, Init, nullptr);
