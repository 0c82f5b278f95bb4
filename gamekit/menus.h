// The framework's screens that are not the game: the options screen and
// its row widget, and the pause screen with its ring-and-ball toy. The
// score panels and the in-game score line are gamekit/scoreboard's; the
// main menu itself is the application's (c_MyGame::p_MainMenu,
// game/menus.cpp).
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
