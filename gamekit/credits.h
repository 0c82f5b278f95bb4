// The credits: a table of five-line rows that the game fills at creation,
// and the full-screen sub-screen that shows one row at a time.
//
// The screen pops the featured row in and out over a pulsing circle, lists
// the headings of the following rows in a fading column at the bottom left,
// and leaves on any accept, back or pause key or a tap. The main menu opens
// it by setting bb_quor_QUOR_OptCred to 2; the frame cycle calls
// bb_quor_Credits every update until it sets it back to 0.
//
// Ownership: the table is a fixed array of strings in this module; rows are
// only ever appended. Main thread only, inside the update.
//
// Limits and tunables:
//   CREDIT_MAX_ROWS   204  rows the table holds; further rows are dropped
//   CREDIT_LIST_LINES  17  headings in the fading list
//   the featured row stays 360 updates (6 s), 72 with a direction held
#pragma once

#include "runtime/string.h"

// ---------------------------------------------------------------------------
// The credit table
// ---------------------------------------------------------------------------

// Row r occupies entries 5r .. 5r+4 of bb_quor_QUOR_Cred; its first line is
// the heading that the fading list shows.
enum QuorCredits {
  CREDIT_LINES = 5,            // strings per row
  CREDIT_ENTRIES = 1024,       // size of bb_quor_QUOR_Cred
  CREDIT_MAX_ROWS = CREDIT_ENTRIES / CREDIT_LINES,  // 204
  CREDIT_DEFAULT_ROWS = 13,    // rows appended by bb_quor_DefaultCredits
  CREDIT_LIST_LINES = 17,      // headings listed, the featured one first
  CREDIT_PHASE_FIRST = -90,    // bb_quor_QUOR_CredTickA runs -90 .. 270 degrees
  CREDIT_PHASE_LAST = 270,
  CREDIT_STEP = 1,             // phase advance per update
  CREDIT_FAST_STEP = 5,        // ... while a direction is held
};
static_assert(CREDIT_MAX_ROWS == 204, "the table holds 204 rows");

extern String bb_quor_QUOR_Cred[CREDIT_ENTRIES];  // credit strings; all "" at start
extern int bb_quor_QUOR_Creds;      // entries in use (5 x rows); 0 at start
extern int bb_quor_QUOR_CredTickA;  // phase of the featured row, degrees; 0 at start
extern int bb_quor_QUOR_CredTickB;  // first entry of the featured row (multiple of 5); 0

// ---------------------------------------------------------------------------
// Operations
// ---------------------------------------------------------------------------

// Appends one row and adds 5 to bb_quor_QUOR_Creds; returns 0. A row that
// does not fit (the table is full) is dropped.
int bb_quor_AddCredit(String a, String b, String c, String d, String e);
// Appends the thirteen rows that credit this game and the tools it is built
// with; returns 0. The game then appends an empty fourteenth row.
int bb_quor_DefaultCredits();
// One frame of the credits screen; returns 0.
int bb_quor_Credits();
