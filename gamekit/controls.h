// Unified controls: keyboard, mouse, touch and up to four joysticks folded
// into five control records of floats and a handful of pointer globals.
//
// Menus, the pause screen, the credits, name entry and the game read only
// these, never the input device, so one piece of code serves every input.
// Keys drive analogue axes that ramp up and decay like a stick; a held
// pointer works as an analogue stick (the pointer pad) measured from where
// it was pressed.
//
// Per frame (the game flow's per-frame work): bb_quor_UpdatePointer, then
// bb_quor_DoControls. Only the axes (elements 21, 22) and the pointer
// globals carry state from frame to frame; everything else is rebuilt.
//
// Tunables (fixed): dead zone 0.3, key ramp 0.4 per frame, decay 0.25 per
// frame, pointer pad radius 64 virtual units, anchor drag 8 units per frame.
// Main thread only, inside the update.
#pragma once

// ---------------------------------------------------------------------------
// Control records
// ---------------------------------------------------------------------------

// bb_quor_QUOR_Control: five records of 100 floats; record r at 100r..100r+99.
//   record 0 keyboard; 1 joystick 0 (plus the keyboard when mixing is on);
//   2, 3, 4 joysticks 1, 2, 3.
//
// Elements of one record (digital elements hold 0 or 1 before mixing):
//
//   el | meaning         | keyboard keys                  | joystick (button b = key 256+32i+b)
//   ---+-----------------+--------------------------------+------------------------------------
//    0 | up              | Up, W, numpad 8                | button 9; stick y < -0.3
//    3 | left            | Left, A, numpad 4              | button 8; stick x < -0.3
//    5 | right           | Right, D, numpad 6             | button 10; stick x > 0.3
//    8 | down            | Down, S, numpad 2, numpad 5    | button 11; stick y > 0.3
//   10 | action 1        | Z, J, Space, Enter             | button 0
//   11 | action 2        | X, K, Ctrl                     | button 1
//   12 | action 3        | C, L, Shift                    | button 2
//   13 | action 4        | V, I                           | button 3
//   14 | action 5        | B, U                           | button 4
//   15 | action 6        | N, O                           | button 5
//   20 | pause / back    | Escape, `, Delete, Backspace   | buttons 6, 7, 14
//   21 | x axis -1..1    | ramped by left/right           | ramped by d-pad; stick 0 x overrides
//   22 | y axis -1..1    | ramped by up/down (neg. = up)  | ramped by d-pad; stick 0 y overrides
//   31 | right stick x   | 0                              | stick 1 x outside the dead zone
//   32 | right stick y   | 0                              | stick 1 y (maybe inverted) likewise
//   every other element stays 0. bb_quor_PlayKey reads element 99 as 20.
enum QuorControl {
  CTL_UP = 0,
  CTL_LEFT = 3,
  CTL_RIGHT = 5,
  CTL_DOWN = 8,
  CTL_ACTION1 = 10,
  CTL_ACTION2 = 11,
  CTL_ACTION3 = 12,
  CTL_ACTION4 = 13,
  CTL_ACTION5 = 14,
  CTL_ACTION6 = 15,
  CTL_PAUSE = 20,
  CTL_AXIS_X = 21,
  CTL_AXIS_Y = 22,
  CTL_STICK2_X = 31,
  CTL_STICK2_Y = 32,
  CTL_PAUSE_ALIAS = 99,  // PlayKey only
  CTL_RECORD_SIZE = 100,
  CTL_RECORDS = 5,
  CTL_COUNT = CTL_RECORD_SIZE * CTL_RECORDS,
};

// Players as PlayKey and ControlX take them.
//   -1  the default player: record 1 under mixing, else record 0
//   -2  any source: the sum over all five records (PlayKey only)
//   -3  the keyboard record, whatever the mixing
//   0..3 joystick i's record (i + 1)
enum QuorPlayer {
  PLAYER_DEFAULT = -1,
  PLAYER_ANY = -2,
  PLAYER_KEYBOARD = -3,
};

extern float bb_quor_QUOR_Control[CTL_COUNT];  // the five records; see the table above

// ---------------------------------------------------------------------------
// Flags and latches
// ---------------------------------------------------------------------------

enum QuorLatches {
  LATCH_COUNT = 50,       // entries of bb_quor_kdis and bb_quor_mdis
  LATCH_CLICK = 0,        // bb_quor_mdis[0]: the click latch
  JOY_DISABLE_COUNT = 10, // entries of bb_quor_Joy_Disable (0..3 used)
};

extern int bb_quor_QUOR_MixControls;        // 1 (start): record 0 is added into record 1
extern int bb_quor_QUOR_AllowMouseControl;  // 1 (start): a held pointer drives the pointer pad
extern int bb_quor_Joy_Disable[JOY_DISABLE_COUNT];  // 1: joystick i's record is blanked each frame

// Key and click latches. A screen acts on control element e only on the
// first frame it reads non-zero:
//
//   PlayKey(e, -2) | kdis[e] before | screen does          | kdis[e] after
//   ---------------+----------------+----------------------+--------------
//   non-zero       | 0              | acts                 | 1
//   non-zero       | 1              | nothing (still held) | 1
//   0              | any            | nothing              | 0
//
// mdis[0] works the same for clicks; the pointer update clears it when the
// pointer is released. bb_quor_LockKeys sets every latch on each screen
// change, so input still held from the previous screen does nothing.
extern int bb_quor_kdis[LATCH_COUNT];  // key latches, indexed by control element
extern int bb_quor_mdis[LATCH_COUNT];  // pointer latches; entry 0 the click latch

// ---------------------------------------------------------------------------
// Pointer state
// ---------------------------------------------------------------------------

// bb_quor_QUOR_Touch: touch record t (0..9) at 10t (1 = down), 10t+1 (x),
// 10t+2 (y); elements 100, 101, 102 the primary pointer (down, x, y).
// Positions in virtual units (device pixels / bb_quor_QUOR_Scale).
enum QuorTouch {
  TOUCH_DOWN = 0,        // offsets inside one touch record
  TOUCH_X = 1,
  TOUCH_Y = 2,
  TOUCH_RECORD_SIZE = 10,
  TOUCH_RECORDS = 10,
  TOUCH_PRIMARY = 100,   // primary pointer record
  TOUCH_COUNT = 128,
  NO_ANCHOR = -100,      // bb_quor_mPadcx, mwx, mwy while released
  POINTER_PAD_RADIUS = 64,
  POINTER_PAD_DRAG = 8,
};

extern float bb_quor_QUOR_Touch[TOUCH_COUNT];  // touch records and primary pointer
extern int bb_quor_mdAll;                      // primary pointer down (element 100 truncated)
extern int bb_quor_mx, bb_quor_my;             // primary pointer position, truncated
extern int bb_quor_mPadcx, bb_quor_mPadcy;     // pointer-pad anchor; mPadcx -100: no anchor
extern float bb_quor_mPadx, bb_quor_mPady;     // pointer-pad axes -1..1; kept after release
extern int bb_quor_mwx, bb_quor_mwy;           // position in the previous pressed frame; -100 released
extern int bb_quor_msx, bb_quor_msy;           // movement since the previous pressed frame; kept
// Button-prompt style for text (0: second glyph set, 1: blinking prompts);
// the in-game pause icon uses it for its alpha. Only name entry changes it.
extern int bb_quor_KeyPadMouse;

// ---------------------------------------------------------------------------
// Operations
// ---------------------------------------------------------------------------

// Pointer update, run before bb_quor_DoControls: touch records, primary
// pointer, pointer pad, movement; releasing clears the click latch.
int bb_quor_UpdatePointer();
// Rebuilds the five control records from the input device; returns 0.
int bb_quor_DoControls();
// Element of the player's record (see QuorPlayer); element 99 reads 20.
float bb_quor_PlayKey(int element, int player);
// Element 21 + 10 * stick of the player's record; the pointer pad's x
// instead while the pointer is down and player <= 0.
float bb_quor_ControlX(int player, int stick);
// 1 when a down touch record lies inside the rectangle (edges included).
int bb_quor_MouseIn(float x, float y, float w, float h);
int bb_quor_MouseIn_Centered(float x, float y, float w, float h);
int bb_quor_MouseIn_Radius(float x, float y, float r);
int bb_quor_LockKeys();  // every entry of kdis and mdis := 1
int bb_quor_MixControls(int flag);
int bb_quor_AllowMouseAnalogue(int flag);
