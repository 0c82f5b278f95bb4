// The player's profile and the save text: name, user id, settings and
// score slots, the three kinds of check value, and the scramble table that
// the online scoreboard applies to what it sends.
//
// Everything is module globals, allocated once at full size. The save text
// is one line of "|"-terminated decimal fields handed to the host's saved
// state store (written atomically there); it is not scrambled:
//
//   field          | content
//   ---------------+---------------------------------------------------------
//   0              | "QUOR_v2.0"
//   1..201         | settings entries 0..200
//   202            | settings checksum
//   203..218       | name codes 0..15
//   219, 220       | user id, date half and time half
//   221            | profile checksum
//   222..10533     | the 10 000 score slots, a block checksum after every
//                  | slot m with m mod 32 = 31 (312 of them; none after the
//                  | last 16 slots)
//
// Loading never fails visibly: a missing, empty or foreign text gives the
// default settings and a new user; a bad settings checksum re-applies the
// defaults; a foreign game number keeps only the settings; a bad profile
// checksum gives a new id; a bad block checksum zeroes that block of 32
// scores. Values that pass their checks but lie outside what the game
// writes (a crafted text) are clamped into range. Main thread only, inside
// the game's update.
#pragma once

#include "gamekit/quor.h"
#include "runtime/object.h"

// ---------------------------------------------------------------------------
// Profile and scores
// ---------------------------------------------------------------------------

const int USERNAME_COUNT = 16;   // name codes saved; 0..12 are shown and edited
const int USERNAME_SHOWN = 13;
const int SCORE_COUNT = 10000;   // score slots
const int SCORE_BLOCK = 32;      // slots per block checksum
const int SCRAMBLE_COUNT = 64;

// What the loader takes from a save text is narrowed to what the game itself
// writes, so no later arithmetic on a loaded value can overflow (see
// profile.cpp for the table of settings).
const int NAME_CODE_LAST = 94;           // "~": name codes run 0..94, the font's printable range
const int GAMES_PLAYED_MAX = 999999999;  // +1 per game: a run would need 1.1e9 games to reach INT_MAX

// Save-text field positions, used by both the writer and the reader (see
// the table above).
const int SAVE_HEADER = 0;
const int SAVE_SETTINGS = 1;          // settings entries 0..200
const int SAVE_SETTINGS_CHECK = 202;
const int SAVE_NAME = 203;            // name codes 0..15
const int SAVE_USER_ID_A = 219;
const int SAVE_USER_ID_B = 220;
const int SAVE_PROFILE_CHECK = 221;
const int SAVE_SCORES = 222;          // scores with their block checksums, to the end
const int SAVE_FIELD_COUNT = 10534;
static_assert(SAVE_SETTINGS_CHECK == SAVE_SETTINGS + SET_SAVED_COUNT, "settings end at their check");
static_assert(SAVE_USER_ID_A == SAVE_NAME + USERNAME_COUNT, "the id follows the name");
static_assert(SAVE_FIELD_COUNT == SAVE_SCORES + SCORE_COUNT + SCORE_COUNT / SCORE_BLOCK,
              "one block checksum per whole block of scores");

// Score slots of game type t (1 Easy, 2 Normal, 3 Hard):
//   20t + 0..4   the five best results, best first
//   20t + 5..9   the five latest results, latest first
const int SCORE_SLICE = 20;
const int SCORE_BEST = 0;
const int SCORE_LATEST = 5;
const int SCORE_KEPT = 5;

extern int bb_quor_QUOR_Username[USERNAME_COUNT];  // character code - 32; 0 is a space
extern int bb_quor_QUOR_UserIDA;   // YYYYMMDD of the profile's creation; 0: no user yet
extern int bb_quor_QUOR_UserIDB;   // HHMMSSrrr, rrr random; added to, never assigned
extern int bb_quor_QUOR_Score[SCORE_COUNT];  // score slots; see the table above
extern String bb_quor_QUOR_Keyword;           // scramble keyword; the game sets its own
extern int bb_quor_QUOR_Scramble[SCRAMBLE_COUNT];  // scramble table, each 0..91
extern int bb_quor_QUOR_AllowName;  // 1: the main menu offers the name button
extern int bb_quor_QUOR_ScreenshotMode;  // 1: hide the in-game pause icon; mirrors setting 23

// ---------------------------------------------------------------------------
// Operations
// ---------------------------------------------------------------------------

int bb_quor_NewUser();           // name "Name", new user id, reseeded generator
String bb_quor_MyName();         // exactly 13 characters; "Enter Name   " when unnamed
String bb_quor_MyUserID();       // exactly 17 digits
int bb_quor_Load();
int bb_quor_Save();
String bb_quor_SaveText();       // the text bb_quor_Save stores
// The same reader and writer limited to score slots 0..scores - 1 (a whole
// number of blocks): the text written is the head of the whole one, and the
// reader leaves the later slots as they were. They let a fuzz run walk a few
// hundred fields per input instead of all 10 534.
int bb_quor_LoadText(String text, int scores);
String bb_quor_SaveTextPart(int scores);
int bb_quor_SetKeyword(String keyword);
int bb_quor_SetGameNumber(int number);  // stores the absolute value
int bb_quor_Rescramble();
String bb_quor_Scramble(String text);   // same length, every character 32..123
int bb_quor_AllowName(int allow);
String bb_quor_Left(String text, int n);   // first n; negative n counts from the end
String bb_quor_Right(String text, int n);  // last n; n <= 0 drops the first -n
int bb_quor_SetDefaults();  // music and effects 7, both sticks' y inverted, no overscan, no frame rate
