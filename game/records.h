// This title's meaning of the world records' elements (the records
// themselves, their sizes and the functions that clear them belong to the
// game framework: gamekit/world.h). The rules move them every game frame;
// the game flow fills player record 0 at every game start.
#pragma once

#include "gamekit/world.h"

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
enum TitlePlayerElement {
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
  // 50 score, 51 lives, 52 hits: the framework's (gamekit/world.h)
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
enum TitleObjectElement {
  // 0 the kind: the framework's (gamekit/world.h)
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
const int KIND_BEAR = 1;        // the walking bear the game creates
const int KIND_HIT_OFFSET = 5;  // a walking bear of kind k becomes k + 5 when hit
const int KIND_ITEM_BASE = 13;  // thrown item: 13 + held item (14..17)
