// Shared state of the game framework: the settings array, the game number
// and the two frame-cycle flags that several framework modules read.
//
// Owners. The settings and the game number are the profile's (loaded and
// saved with the save text); the paused and debug flags and the clock seed
// belong to the game flow. They are defined here, once, because the draw
// list, the controls, the sound functions and the particles all read them
// and must link without the modules that write them.
//
// Module start: every entry of bb_quor_QUOR_Set is 0, the game number 0,
// both flags 0, the clock seed 123456.
#pragma once

// ---------------------------------------------------------------------------
// Settings array
// ---------------------------------------------------------------------------

// Entries of bb_quor_QUOR_Set the framework uses (entries 0..200 are saved).
//
//   entry | meaning                                   | values
//   ------+-------------------------------------------+------------------
//     0   | music volume                              | 0..10
//     1   | sound-effect volume                       | 0..10
//     5   | games played                              | count
//     6   | game number, stamped on every save        | 504
//    11   | invert stick 0 y ("Invert Y - Left Stick") | 0/1
//    12   | invert stick 1 y ("Invert Y - Right Stick")| 0/1
//    21   | overscan, shrinks the picture by 2s/101   | 0..
//    22   | frame-rate line shown (F1)                | 0/1
//    23   | screenshot mode (F2)                      | 0/1
//   100   | set to 1 by the first loading step        | 0/1
enum QuorSetting {
  SET_MUSIC_VOLUME = 0,
  SET_SFX_VOLUME = 1,
  SET_GAMES_PLAYED = 5,
  SET_GAME_NUMBER = 6,
  SET_INVERT_LEFT_Y = 11,
  SET_INVERT_RIGHT_Y = 12,
  SET_OVERSCAN = 21,
  SET_SHOW_FRAMERATE = 22,
  SET_SCREENSHOT_MODE = 23,
  SET_LOADED = 100,
  SET_SAVED_COUNT = 201,  // entries 0..200 go into the save text
  SET_COUNT = 256,
};

extern int bb_quor_QUOR_Set[SET_COUNT];  // settings; see the table above

// ---------------------------------------------------------------------------
// Flags and numbers shared across the framework
// ---------------------------------------------------------------------------

extern int bb_quor_QUOR_GameNum;    // the title's number; names the asset folder (504)
extern int bb_quor_QUOR_Paused;     // 1 while the game is paused (replay paints black)
extern int bb_quor_QUOR_DebugMode;  // 1: the frame-rate line is drawn at publish
extern int bb_quor_QUOR_Seed;       // last seed given to bb_quor_SeedRnd; 123456 at start
