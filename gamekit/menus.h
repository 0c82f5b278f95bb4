// The framework's screens that are not the game: the options screen and
// its row widget, the pause screen with its ring-and-ball toy, and the
// scoreboard panels (the local best five and latest five beside the main
// menu's difficulty list, the online board when one has arrived) with the
// in-game score line. The main menu itself is the application's
// (c_MyGame::p_MainMenu, game/menus.cpp).
//
// Every screen is immediate-mode and has the same shape, run once per
// update: layout -> hit tests -> behaviour -> drawing -> result. (An options
// row draws itself and handles its own press in one call; the screen's keys
// run before the rows, the list's drag after them, since a press on a row
// wins over a drag.) State lives in bb_quor_QUOR_MenuPos and bb_quor_paused
// (gamekit/flow.h); input comes only from the unified controls, guarded by
// the latch slots LATCH_OPT_* (options) and 1 (pause), whose owners and
// meanings are listed in gamekit/controls.h.
//
// Sounds: 98 when a cursor moves or a value steps, 99 when an entry acts.
// Main thread only, inside the update.
#pragma once

#include "runtime/array.h"
#include "runtime/string.h"

// ---------------------------------------------------------------------------
// Options screen (bb_quor_QUOR_OptCred = 1)
// ---------------------------------------------------------------------------

enum QuorOptionStyle {
  OPT_STYLE_NONE = -1,    // "Back", "Fullscreen": no value
  OPT_STYLE_ONOFF = 0,    // "Off   " / "    On"
  OPT_STYLE_SLIDER = 1,   // 0..10, a ramp of dots
  OPT_STYLE_INVERT = 2,   // "   Standard" / "Inverted   "
  OPT_NO_ENTRY = -1,      // bb_quor_Option's entry for rows without a value
  OPT_ROW_SPACING = 116,
  OPT_ROWS = 8,
  OPT_LAST_ROW = 7,
};

// One frame of the options screen; "Back" (or a back key) closes it and
// saves the profile.
int bb_quor_Options();
// One options row at y: draws it and handles it while it is the cursor
// row. entry is the settings entry it edits (OPT_NO_ENTRY for none), icon a
// frame of image 81, low..high its range. Returns 1 when activated (the
// action key, or a press on the "Back" row).
int bb_quor_Option(int y, int entry, int row, int icon, String label, int low, int high,
                   int style);

// ---------------------------------------------------------------------------
// Pause screen
// ---------------------------------------------------------------------------

// One paused frame: rings, "Paused", the toy, and the quit / resume /
// options buttons (which slide away after about ten idle seconds).
int bb_quor_Pause_Menu();
int bb_quor_ShowQuitButton(int flag);  // bb_quor_HasQuit := flag

// ---------------------------------------------------------------------------
// Scoreboards
// ---------------------------------------------------------------------------

const int ONLINE_SLOTS = 10000;  // indexed like the local score slots: 20t + rank

extern int bb_quor_QUOR_OnlineBoard;         // 1 once a board has arrived; 0 at start
extern int bb_quor_QUOR_OnScore[ONLINE_SLOTS];  // online scores, 20t + rank
extern Array<String> bb_quor_QUOR_OnName;    // online names, 20t + rank
extern int bb_quor_QUOR_Levels;              // game types in the exchange (3)
extern int bb_quor_QUOR_GameVersion;         // version sent with the scores (1)
extern int bb_quor_QUOR_LastRank;            // local row to highlight; nothing sets it
extern int bb_quor_QUOR_LastPlay;            // game type of that row; 0: none

// The local panel (best five and latest-five strip of the game type under
// the difficulty cursor) at (x, y), and the mirrored online panel at
// (jscrw - x, y) once a board has arrived.
int bb_quor_Draw_Scoreboard(float x, float y);
// The in-game score line: one column per player (p2..p5 > 0 add columns),
// lives as icons when showLives is 1. Nothing in screenshot mode.
int bb_quor_ShowScores(int showLives, int p1, int p2, int p3, int p4, int p5);
