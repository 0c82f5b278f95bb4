// The world of the game: the level grid, the player records and the object
// records, and the small functions that clear them, credit scores, find a
// free object slot, read or write a setting and measure a distance.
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
// Player record (bb_quor_plr, 100 floats; the game uses record 0)
// ---------------------------------------------------------------------------

//   el | meaning                                            | values
//   ---+----------------------------------------------------+------------------
//    1 | x, virtual-screen units                            | 0..jscrw, wraps
//    2 | y; held at 80 while playing                        |
//    5 | facing; also the sign of the sprite's x size       | -1 left, 1 right
//    7 | walk phase; its integer part is the walking frame  | 0 <= phase < 4
//   11 | held item                                          | 0 none, 1..4
//   12 | rotation of the held item, degrees                 | 0..360
//   13 | throw latch: 1 from a throw until action released  | 0/1
//   30 | bear allowance: its integer part is how many bears | grows per hit
//      | may be on screen                                   |
//   31 | spawn timer, frames; counts down, may go negative  |
//   32 | spawn interval, the timer's reset value            | shrinks to 5
//   36 | bear speed ceiling: new bears get [1, ceiling)     | +0.05 per bear
//   50 | score this game                                    |
//   51 | lives (read by the score line; this game leaves 0) |
//   52 | scoring hits this game                             |
//   every other element stays 0.
enum PlayerElement {
  PLR_X = 1,
  PLR_Y = 2,
  PLR_FACING = 5,
  PLR_WALK = 7,
  PLR_HELD = 11,
  PLR_HELD_ROT = 12,
  PLR_THROW_LATCH = 13,
  PLR_ALLOWANCE = 30,
  PLR_SPAWN_TIMER = 31,
  PLR_SPAWN_INTERVAL = 32,
  PLR_SPEED_CEILING = 36,
  PLR_SCORE = 50,
  PLR_LIVES = 51,
  PLR_HITS = 52,
};

// ---------------------------------------------------------------------------
// Object record (bb_quor_obj, 10 floats)
// ---------------------------------------------------------------------------

// Element 0 is the kind; the others depend on it:
//
//   kind    | object                   | elements
//   --------+--------------------------+------------------------------------------
//   0       | free                     | -
//   1..5    | walking bear (game: 1)   | 1 x, 2 y, 5 rotation (0), 6 growl flag
//           |                          | (-1 until it first reaches the top row,
//           |                          | then 0), 7 fur frame 0..15, 8 fur angle
//           |                          | 0..360, 9 speed
//   6..9    | hit bear (walking + 5)   | 1 x, 2 y, 3 vx, 4 vy, 5 rotation, 6 spin
//           |                          | (degrees per frame), 7, 8, 9 as walking
//   10      | nothing (never made)     | -
//   14..17  | thrown item (13 + item)  | 1 x, 2 y, 3 vx, 4 vy, 5 rotation (fixed in
//           |                          | flight), 9 bears hit by this item so far
//
// Positions in virtual-screen units, y downward.
enum ObjectElement {
  OBJ_KIND = 0,
  OBJ_X = 1,
  OBJ_Y = 2,
  OBJ_VX = 3,
  OBJ_VY = 4,
  OBJ_ROT = 5,
  OBJ_GROWL = 6,      // walking bear
  OBJ_SPIN = 6,       // hit bear
  OBJ_FUR_FRAME = 7,  // bears
  OBJ_FUR_ANGLE = 8,  // bears
  OBJ_SPEED = 9,      // bears
  OBJ_HITS = 9,       // thrown item
};

// Kinds are stored in float records, so these are plain ints, not an enum.
const int KIND_FREE = 0;
const int KIND_BEAR = 1;        // the walking bear the game creates
const int KIND_HIT_OFFSET = 5;  // a walking bear of kind k becomes k + 5 when hit
const int KIND_ITEM_BASE = 13;  // thrown item: 13 + held item (14..17)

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
