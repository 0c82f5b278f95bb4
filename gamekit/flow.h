// The game flow: the state machine that the application's update drives
// (loading, main menu, going to the game, the game and its pause overlay,
// game over, back to the menu), the framework's per-frame work, the
// in-game overlay, the game-over banner and the fullscreen toggle.
//
// Each update (c_MyGame::p_OnUpdate) runs bb_quor_UpdateWorld, then either
// one loading step or the screen chosen by two state globals:
//
//   GameMode | OptCred | runs
//   ---------+---------+--------------------------------------------------
//   0        | 0       | the main menu (then the banner while EndofGame > 0)
//   1        | 0       | p_GotoMenu: record the score, save, mode 0
//   10       | 0       | one game frame + the overlay (only the overlay
//            |         | and the pause menu while paused)
//   11       | 0       | p_GotoGame: clear the world, fill player 0, mode 10
//   any      | 1, 2, 3 | the options, credits or name-entry screen instead
//
// A screen switches by setting GameMode or OptCred; the new screen runs from
// the next update on (a sub-screen opened by another sub-screen runs in the
// same update).
//
// The game-over counter (EndofGame) runs from 1 when the game ends:
//   n =   1..40   the two words fly in       n = 60  the tune stops
//   n =  41..120  they stand                 n = 70  sound 96
//   n = 121..161  they fly out               n = 90  back to the menu
//   n > 160       the counter is cleared
//
// Everything here runs on the main thread inside the update.
#pragma once

// ---------------------------------------------------------------------------
// Frame-cycle state
// ---------------------------------------------------------------------------

enum QuorGameMode {
  MODE_MENU = 0,
  MODE_TO_MENU = 1,   // set by the banner at n = 90
  MODE_GAME = 10,
  MODE_TO_GAME = 11,  // set by the difficulty list
};

enum QuorSubScreen {
  SUB_NONE = 0,
  SUB_OPTIONS = 1,
  SUB_CREDITS = 2,
  SUB_NAME = 3,
};

enum QuorEndReason {
  END_LEVEL_COMPLETE = 1,  // "Level" / "Complete"
  END_QUIT = 2,            // "Quit" / "Game"
  END_CUDDLED = 3,         // "You Got" / "Cuddled"
                           // anything else: "Game" / "Over"
};

// Game-over counter values with an event.
enum QuorBanner {
  BANNER_STOP_TUNE = 60,
  BANNER_SOUND = 70,
  BANNER_TO_MENU = 90,
  BANNER_HOLD_UNTIL = 90,  // phase t = n - 1 up to here, 160 - n after
  BANNER_CLEAR_AFTER = 160,
};

enum QuorLoading {
  LOAD_LAST_STEP = 71,  // steps 1..71 load; step 72 ends loading
  LOAD_ALWAYS_ADVANCE = 60,
  LOAD_LOGO_TILES = 32, // the logo is 32 x 32 tiles of image 95
};

extern int bb_quor_QUOR_Loader;    // loading step, 1..72; 0 once loading is over
extern int bb_quor_QUOR_GameMode;  // QuorGameMode
extern int bb_quor_QUOR_OptCred;   // QuorSubScreen
extern int bb_quor_QUOR_EndofGame; // 0 while playing; then the game-over counter n
extern int bb_quor_QUOR_EndReason; // QuorEndReason; the first reason given wins
extern int bb_quor_QUOR_GameType;  // 1 Easy, 2 Normal, 3 Hard; picks the score slice
extern int bb_quor_QUOR_Fullscreen;  // 1 while the window is fullscreen
extern int bb_quor_QUOR_CanSend;   // 1: a score exchange may start (none outstanding)
extern int bb_quor_QUOR_ForceSend; // 1: every update starts with a send attempt
extern int bb_quor_HasQuit;        // 1: the main menu offers "Quit"

// ---------------------------------------------------------------------------
// Menu state (bb_quor_QUOR_MenuPos, 50 ints)
// ---------------------------------------------------------------------------

//   entry | meaning                                            | range
//   ------+----------------------------------------------------+--------------
//     0   | main-menu page: 1 buttons, 2 difficulty list       | 1, 2
//     1   | cursor of the main-menu buttons                    | 0..4
//     2   | cursor of the difficulty list                      | 0..n-1
//     3   | set to 1 when the difficulty page opens            |
//     5   | slide of the menu panel; 0 = in place              | 0..jscrw
//    10   | intro slide counter of the main menu; -64 restarts | -64..140
//    12   | items in the last list drawn by p_Menu_Basic       |
//    40   | pause cursor: 0 quit, 1 resume, 2 options          | 0..2
//    41   | x of the pause buttons                             | -64..64
//    42   | pause idle counter, frames                         | 0..600
//    43   | rotation of the pause menu's options cog, degrees  | 0..359
//    46   | options list scroll velocity                       | -8..8
//    47   | options scroll target; name-entry cursor           |
//    48   | options scroll position (y of the first row)       |
//    49   | options cursor (row)                               | 0..7
enum QuorMenuPos {
  MENU_PAGE = 0,
  MENU_BUTTON_CURSOR = 1,
  MENU_LIST_CURSOR = 2,
  MENU_LIST_OPENED = 3,
  MENU_SLIDE = 5,
  MENU_INTRO = 10,
  MENU_LIST_ITEMS = 12,
  MENU_PAUSE_CURSOR = 40,
  MENU_PAUSE_X = 41,
  MENU_PAUSE_IDLE = 42,
  MENU_PAUSE_COG = 43,
  MENU_OPT_VELOCITY = 46,
  MENU_OPT_TARGET = 47,
  MENU_NAME_CURSOR = 47,
  MENU_OPT_SCROLL = 48,
  MENU_OPT_CURSOR = 49,
  MENU_POS_COUNT = 50,
  MENU_INTRO_START = -64,
};

extern int bb_quor_QUOR_MenuPos[MENU_POS_COUNT];  // see the table above

// ---------------------------------------------------------------------------
// Pause-screen toy state (bb_quor_paused, 5200 floats)
// ---------------------------------------------------------------------------

//   entry        | meaning
//   -------------+------------------------------------------------------------
//   0, 1, 2      | cleared on every unpaused game frame (not read)
//   5            | paddle angle, degrees
//   6, 7         | ball position; (0, 0) or off screen: serve a new ball
//   8, 9         | ball velocity
//   10           | ball speed
//   11           | bounce cool-down, frames
//   12           | paddle spin
//   13           | bounces since the last serve
//   14           | best run of bounces (kept for the whole run)
//   10 + 5n ...  | bounce n (1..899): angle on the ring, drift 0.5..1.5, n*20
enum QuorPausedToy {
  TOY_PADDLE = 5,
  TOY_BALL_X = 6,
  TOY_BALL_Y = 7,
  TOY_BALL_VX = 8,
  TOY_BALL_VY = 9,
  TOY_SPEED = 10,
  TOY_COOLDOWN = 11,
  TOY_SPIN = 12,
  TOY_BOUNCES = 13,
  TOY_BEST = 14,
  TOY_BOUNCE_BASE = 10,  // bounce n at TOY_BOUNCE_BASE + 5n
  TOY_BOUNCE_SIZE = 5,
  TOY_BOUNCE_ANGLE = 0,
  TOY_BOUNCE_DRIFT = 1,
  TOY_BOUNCE_HUE = 2,
  TOY_MAX_BOUNCES = 899,
  TOY_FLOATS = 5200,
};

extern float bb_quor_paused[TOY_FLOATS];  // see the table above

// ---------------------------------------------------------------------------
// Operations
// ---------------------------------------------------------------------------

// The framework's per-frame work: frame statistics, hot keys (F1 frame-rate
// line, F2 screenshot mode, F11 fullscreen, F4 ends the program),
// clear-colour easing, pointer and controls, volumes.
int bb_quor_UpdateWorld();
// After every game frame: the pause key, the pause menu, the pause icon and
// its corner hot spot.
int bb_quor_InGame();
// One frame of the game-over banner and its timed events (EndofGame > 0).
int bb_quor_GameOver();
// Clears the world, the particles and the game-over state; re-scatters the
// stars (which seeds the generator from the clock).
int bb_quor_FlushGame();
// Ends the game with a reason (QuorEndReason) unless it has already ended.
int bb_quor_EndGame(int reason);
// Between a 640 x 480 window and the desktop size, fullscreen.
int bb_quor_FullscreenFlip();
// GameMode := mode; GameType := type when type >= 0.
int bb_quor_Goto(int mode, int type);
