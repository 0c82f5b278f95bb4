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

// Key and click latches. A screen acts on its keys only on the first frame
// they read non-zero, guarding them with a latch slot s:
//
//   keys held | kdis[s] before | screen does          | kdis[s] after
//   ----------+----------------+----------------------+--------------
//   yes       | 0              | acts                 | 1
//   yes       | 1              | nothing (still held) | 1
//   no        | any            | nothing              | 0
//
// mdis[0] works the same for clicks; the pointer update clears it when the
// pointer is released. bb_quor_LockKeys sets every latch on each screen
// change, so input still held from the previous screen does nothing.
//
// The slots of kdis and their owners. Only one screen runs per update and
// each clears its slots as soon as its keys are up, so screens that never
// run together may share a slot:
//
//   slot | owner                    | guards
//   -----+--------------------------+------------------------------------------
//    0   | main menu (game)         | LATCH_MENU_PAGE: cursor moves and activation
//    0-2 | name entry               | NAME_LATCH, NAME_REPEAT, NAME_DELAY
//    1   | pause menu               | LATCH_PAUSE: cursor moves and buttons
//    9   | main menu (game)         | LATCH_MENU_POINTER: cleared while no pointer is down
//   20   | game flow                | the pause key (the slot of CTL_PAUSE)
//   30   | options                  | the action keys
//   31   | options                  | left/right value steps
//   32   | options                  | up/down cursor moves
//   33   | options                  | a press that selected a row or flipped a value
//   34   | options                  | the pointer: 1 a press took a row,
//        |                          | POINTER_DRAGGING, POINTER_ON_SLIDER
//   38   | options, credits         | the back keys: both are sub-screens of the
//        |                          | main menu and never run in the same update
//   47   | options                  | a drag moved the list: rows stop pulling
//        |                          | it back to the cursor
enum QuorLatchSlot {
  LATCH_MENU_PAGE = 0,
  LATCH_PAUSE = 1,
  LATCH_MENU_POINTER = 9,
  LATCH_OPT_ACTION = 30,
  LATCH_OPT_STEP = 31,
  LATCH_OPT_CURSOR = 32,
  LATCH_OPT_ROW = 33,
  LATCH_OPT_POINTER = 34,
  LATCH_OPT_BACK = 38,
  LATCH_CREDITS = 38,       // shared with LATCH_OPT_BACK, see above
  LATCH_OPT_DRAGGED = 47,
};
// LATCH_OPT_POINTER besides 0 (free) and 1 (a press took a row):
const int POINTER_DRAGGING = -1;   // the press is dragging the list
const int POINTER_ON_SLIDER = -2;  // a slider took the press: no drag, no toggle

extern int bb_quor_kdis[LATCH_COUNT];  // key latches, by slot (the table above)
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
// True while the element is held on any source (PlayKey with PLAYER_ANY).
bool bb_quor_Held(int element);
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
