// The world records the game framework owns: the level grid, the player
// records and the object records, and the small functions that clear them,
// credit scores, find a free object slot, read or write a setting and
// measure a distance. What each element of a record means is the title's
// (game/records.h), except the few the framework reads itself (below).
//
// The whole world is a few flat float arrays allocated once at full size
// (zero at program start) and never grown. Records are fixed-size runs of
// floats addressed by index arithmetic; a record is free when its first
// element is 0. Bind a record once (float* p = &bb_quor_plr[PLR_RECORD * 0])
// and read the named slots below.
//
// Owners. The game's rules (p_Game) move the records every game frame; the
// game flow clears them at every game start (bb_quor_FlushGame), fills
// player record 0 (p_GotoGame) and reads the score back when the game ends
// (p_GotoMenu). The particle and star tables live with the particles.
//
// Limits:
//   grid     5 500 000 floats; this game never reads or writes it, a game
//            start clears the first 5 000 000
//   players  1024 floats, records of 100; this game uses record 0
//   objects  10 240 floats, records of 10; this game uses records 0..100,
//            a game start clears records 0..509
// Main thread only.
#pragma once

// ---------------------------------------------------------------------------
// Sizes
// ---------------------------------------------------------------------------

enum WorldSizes {
  GRID_FLOATS = 5500000,
  GRID_CLEARED = 5000000,  // ResetGrid clears elements 0..4 999 999
  PLR_RECORD = 100,        // floats per player record
  PLR_FLOATS = 1024,
  OBJ_RECORD = 10,         // floats per object record
  OBJ_FLOATS = 10240,
  OBJ_CLEARED = 5100,      // ResetObjs clears records 0..509
  OBJ_LAST_USED = 100,     // the game's records are 0..OBJ_LAST_USED (101 slots)
  GIMME_PLAYERS = 7,       // Gimme credits players 1..7 (records 0..6)
};

// ---------------------------------------------------------------------------
// Record elements the framework itself uses
// ---------------------------------------------------------------------------

// Player record (bb_quor_plr, 100 floats): the game flow reads the score
// and lives for the score line and the score tables, Gimme credits them.
// Every other element is the title's (game/records.h).
enum PlayerElement {
  PLR_SCORE = 50,  // score this game
  PLR_LIVES = 51,  // lives (read by the score line; this game leaves 0)
  PLR_HITS = 52,   // scoring hits this game
};

// Object record (bb_quor_obj, 10 floats): element 0 is the kind, 0 a free
// slot (FreeObj looks for those); the title gives the other kinds and
// elements (game/records.h).
enum ObjectElement {
  OBJ_KIND = 0,
};
const int KIND_FREE = 0;

// ---------------------------------------------------------------------------
// Arrays
// ---------------------------------------------------------------------------

extern float bb_quor_grid[GRID_FLOATS];  // the framework's level grid; only cleared here
extern float bb_quor_plr[PLR_FLOATS];    // player records; see the table above
extern float bb_quor_obj[OBJ_FLOATS];    // object records; see the table above

// ---------------------------------------------------------------------------
// Operations
// ---------------------------------------------------------------------------

const int ABSENT = -3717;  // Gimme's x (no score particle), SetSet's value (read)

int bb_quor_ResetGrid();  // grid elements 0..4 999 999 := 0
int bb_quor_ResetPlrs();  // every player element := 0
int bb_quor_ResetObjs();  // object elements 0..5099 := 0; records 510.. keep theirs

// Credits a score. Unless x is ABSENT, first starts a score particle showing
// it at (x, y) (the next ring slot, kind 10, colour 3). Then players 1..7
// get score added to their record's element 50 and 1 to element 52; any
// other player number credits nobody.
int bb_quor_Gimme(int score, float x, float y, int player);

// The element index stride * i of the first record i = 0..count whose first
// element is 0; -1 when none is, when count < 0 or stride < 1. The scan
// stops at the end of the object table. The game calls FreeObj(100, 10).
int bb_quor_FreeObj(int count, int stride);

// Settings accessor for entries 0..249 (any other index: nothing, 0). With
// value ABSENT it returns the entry; otherwise it stores value and returns it.
int bb_quor_SetSet(int index, int value = ABSENT);

float bb_quor_Dist(float x1, float y1, float x2, float y2);
